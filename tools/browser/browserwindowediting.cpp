// SPDX-License-Identifier: LGPL-2.1-or-later
// The slots of the window that add and edit contacts, through the contact editor.

#include "browserwindow.h"

#include "contacteditor.h"
#include "personpanel.h"

#include <LumoI18n/vlocalizedstring.h>
#include <LumoPeople/personsmodel.h>

#include <QListView>
#include <QStatusBar>

using Orvel::PersonsModel;

namespace
{
constexpr int s_messageTimeoutMs = 8000;

/** Opens @p editor as a window-modal dialog that lives until it is closed. */
void openEditor(ContactEditor *editor)
{
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}
}

void BrowserWindow::newContact()
{
    openEditor(new ContactEditor(this));
}

void BrowserWindow::editContact()
{
    // Nothing to edit before the persons are listed.
    if (!m_persons) {
        return;
    }
    const QString personUri = m_personList->currentIndex().data(PersonsModel::PersonUriRole).toString();
    const QModelIndex person = personUri.isEmpty() ? QModelIndex() : m_persons->indexForPersonUri(personUri);
    QStringList contacts;
    for (int row = 0; person.isValid() && row < m_persons->rowCount(person); ++row) {
        contacts.append(m_persons->index(row, 0, person).data(PersonsModel::ContactUriRole).toString());
    }
    // The contact the user picked in the person's panel, when it belongs to the person.
    const QString pickedUri = m_panel->selectedContactUri();
    QString contactUri = contacts.contains(pickedUri) ? pickedUri : QString();
    if (contactUri.isEmpty() && contacts.size() == 1) {
        contactUri = contacts.constFirst();
    }
    if (contactUri.isEmpty()) {
        statusBar()->showMessage(contacts.isEmpty()
                                     ? vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "Select the person to edit.").toString()
                                     : vi18ndc(LUMO_TRANSLATION_DOMAIN, "contact editor", "Select which of the person's contacts to edit.").toString(),
                                 s_messageTimeoutMs);
        return;
    }
    openEditor(new ContactEditor(contactUri, this));
}
