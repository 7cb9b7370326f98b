// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONDETAILSDIALOG_H
#define ORVEL_PERSONDETAILSDIALOG_H

#include <LumoPeopleWidgets/lumopeoplewidgets_export.h>

#include <QDialog>

#include <memory>

namespace Orvel
{
class PersonData;
class PersonDetailsDialogPrivate;

/** A dialog showing a person in a PersonDetailsView, with an OK button. */
class LUMOPEOPLEWIDGETS_EXPORT PersonDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PersonDetailsDialog(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~PersonDetailsDialog() override;

    /**
     * Shows @p person, as PersonDetailsView::setPerson() does, and titles the dialog with
     * the person's name as it is now (no title for null); the title does not follow later
     * changes.
     */
    void setPerson(PersonData *person);

private:
    std::unique_ptr<PersonDetailsDialogPrivate> const d;
};

}

#endif
