// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personpanel.h"

#include "persondetails.h"
#include "storefailure.h"

#include <LumoPeople/global.h>
#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personsmodel.h>
#include <LumoPeopleBackend/abstractcontact.h>
#include <LumoPeopleWidgets/personactions.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using Orvel::PersonsModel;

namespace
{
// Switches between a placeholder page and the page of one person. setPersonUri() makes a
// PersonData for the URI and hands it to the details view, then refresh() rebuilds the actions and
// the contact list from the URI that object reports. Later dataChanged signals pass through
// scheduleRefresh(), which folds a burst of them into one refresh(). m_personUri keeps the URI
// that was asked for, which can differ from m_person->personUri() after a merge; when it is empty,
// nobody is shown.
constexpr int s_contactUriRole = Qt::UserRole;
}

// Members are initialised in the order the header declares them, so m_content must stay declared
// ahead of the widgets that take it as their parent.
PersonPanel::PersonPanel(PersonsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_pages(new QStackedLayout(this))
    , m_nobody(new QLabel(tr("Select a person to see the details."), this))
    , m_content(new QWidget(this))
    , m_details(new PersonDetails(m_content))
    , m_actionBar(new QToolBar(m_content))
    , m_contacts(new QListWidget(m_content))
    , m_unmerge(new QPushButton(tr("Unmerge"), m_content))
{
    m_nobody->setAlignment(Qt::AlignCenter);
    m_actionBar->setObjectName(QStringLiteral("personActions"));
    m_actionBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // An action named after a long address gets the width there is, not the one it asks for.
    m_actionBar->setSizePolicy(QSizePolicy::Ignored, m_actionBar->sizePolicy().verticalPolicy());
    m_contacts->setObjectName(QStringLiteral("personContacts"));
    m_unmerge->setObjectName(QStringLiteral("unmergeButton"));
    m_unmerge->setToolTip(tr("Take the selected contact out of this person"));
    m_unmerge->setEnabled(false);

    auto *const contactsLabel = new QLabel(tr("Contacts of this person:"), m_content);
    contactsLabel->setBuddy(m_contacts);
    auto *const layout = new QVBoxLayout(m_content);
    layout->addWidget(m_details, 2);
    layout->addWidget(m_actionBar);
    layout->addWidget(contactsLabel);
    layout->addWidget(m_contacts, 1);
    layout->addWidget(m_unmerge, 0, Qt::AlignRight);
    // The first page added becomes the current one, which matches the initially empty m_personUri.
    m_pages->addWidget(m_nobody);
    m_pages->addWidget(m_content);

    // Slots run in the order they were connected, so the button is up to date before
    // selectedContactChanged() goes out.
    connect(m_contacts, &QListWidget::itemSelectionChanged, this, &PersonPanel::updateUnmerge);
    connect(m_contacts, &QListWidget::itemSelectionChanged, this, &PersonPanel::selectedContactChanged);
    connect(m_unmerge, &QPushButton::clicked, this, &PersonPanel::unmergeSelectedContact);
}

PersonPanel::~PersonPanel() = default;

QString PersonPanel::selectedContactUri() const
{
    const QList<QListWidgetItem *> selected = m_contacts->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(s_contactUriRole).toString();
}

QWidget *PersonPanel::contactsView() const
{
    return m_contacts;
}

void PersonPanel::setPersonUri(const QString &personUri)
{
    if (personUri == m_personUri) {
        return;
    }
    m_personUri = personUri;
    if (personUri.isEmpty()) {
        // The last PersonData is kept here and may still emit dataChanged; refresh() then returns
        // early because m_personUri is empty.
        m_pages->setCurrentWidget(m_nobody);
        m_details->setPerson(nullptr);
        rebuildActions(QString());
        m_contacts->clear();
        updateUnmerge();
        return;
    }
    auto *const person = new Orvel::PersonData(personUri, this);
    connect(person, &Orvel::PersonData::dataChanged, this, &PersonPanel::scheduleRefresh);
    // The view lets go of the old person when it is given the new one.
    m_details->setPerson(person);
    delete m_person;
    // Must be set before refresh(), which reads the current URI through it.
    m_person = person;
    m_pages->setCurrentWidget(m_content);
    refresh();
}

void PersonPanel::scheduleRefresh()
{
    // Five changes before the event loop runs again start one timer, and so one rebuild.
    if (!m_refreshPending) {
        m_refreshPending = true;
        QTimer::singleShot(0, this, &PersonPanel::refresh);
    }
}

void PersonPanel::refresh()
{
    // Cleared before the early return too; left set, it would keep scheduleRefresh() from ever
    // starting another timer.
    m_refreshPending = false;
    if (m_personUri.isEmpty()) {
        return;
    }
    // A contact's own URI becomes its person's once it is merged.
    const QString personUri = m_person->personUri();
    rebuildActions(personUri);
    rebuildContacts(personUri);
}

void PersonPanel::rebuildActions(const QString &personUri)
{
    m_actionBar->clear();
    // Clearing the bar only takes the actions off it; deleting their owner destroys them. The
    // pointer is reset because the return below would otherwise leave it dangling for the next
    // call.
    delete m_actionOwner;
    m_actionOwner = nullptr;
    if (personUri.isEmpty()) {
        return;
    }
    m_actionOwner = new QObject(this);
    m_actionBar->addActions(Orvel::actionsForPerson(personUri, m_actionOwner));
}

void PersonPanel::rebuildContacts(const QString &personUri)
{
    // Remembered by URI, since clear() destroys the items. If the contact is no longer listed,
    // nothing is selected again.
    const QString selected = m_contacts->currentItem() ? m_contacts->currentItem()->data(s_contactUriRole).toString() : QString();
    m_contacts->clear();
    const QModelIndex person = m_model->indexForPersonUri(personUri);
    // A person whose contacts no source lists has no row, and the root's rows are persons.
    const int count = person.isValid() ? m_model->rowCount(person) : 0;
    for (int row = 0; row < count; ++row) {
        const QModelIndex contact = m_model->index(row, 0, person);
        const QString uri = contact.data(PersonsModel::ContactUriRole).toString();
        const QString email = m_model->contactCustomProperty(contact, Orvel::AbstractContact::EmailProperty).toString();
        const QString name = contact.data(PersonsModel::FormattedNameRole).toString();
        // Two contacts of one person often share the name; the address tells them apart.
        auto *const item = new QListWidgetItem(email.isEmpty() ? name : tr("%1 (%2)").arg(name, email), m_contacts);
        item->setData(s_contactUriRole, uri);
        item->setToolTip(uri);
        if (uri == selected) {
            m_contacts->setCurrentItem(item);
        }
    }
    updateUnmerge();
}

// The test for an empty URI comes first because m_person is null until a first person is shown.
void PersonPanel::updateUnmerge()
{
    // Only a stored person has contacts to take out.
    m_unmerge->setEnabled(!m_personUri.isEmpty() && Orvel::isPersonUri(m_person->personUri()) && !m_contacts->selectedItems().isEmpty());
}

void PersonPanel::unmergeSelectedContact()
{
    const QList<QListWidgetItem *> selected = m_contacts->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // Success rebuilds nothing here: the list follows when the person reports dataChanged.
    if (!Orvel::unmergeContact(selected.first()->data(s_contactUriRole).toString())) {
        const PersonManager *const manager = PersonManager::instance();
        Q_EMIT failed(storeFailureText(manager, manager->lastFailure()));
    }
}
