// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondetailsdialog.h"

#include "persondetailsview.h"

#include <LumoPeople/persondata.h>

#include <QDialogButtonBox>
#include <QVBoxLayout>

using namespace Orvel;

// Wraps a details view in a dialog: setPerson() passes the person on to the view and takes the
// window title from it. The private part only keeps a pointer to the view, which the dialog owns
// as its Qt parent.
class Orvel::PersonDetailsDialogPrivate
{
public:
    explicit PersonDetailsDialogPrivate(PersonDetailsView *view)
        : view(view)
    {
    }
    Q_DISABLE_COPY(PersonDetailsDialogPrivate)

    PersonDetailsView *const view;
};

// The view can already be made in the initialiser list, since the QDialog base that becomes its
// parent is constructed first.
PersonDetailsDialog::PersonDetailsDialog(QWidget *parent, Qt::WindowFlags f)
    : QDialog(parent, f)
    , d(std::make_unique<PersonDetailsDialogPrivate>(new PersonDetailsView(this)))
{
    auto *const layout = new QVBoxLayout(this);
    layout->addWidget(d->view);
    auto *const buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

PersonDetailsDialog::~PersonDetailsDialog() = default;

void PersonDetailsDialog::setPerson(PersonData *person)
{
    d->view->setPerson(person);
    setWindowTitle(person ? person->name() : QString());
}
