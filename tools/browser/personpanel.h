// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_PERSONPANEL_H
#define LUMOPEOPLE_BROWSER_PERSONPANEL_H

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedLayout;
class QToolBar;
class PersonDetails;

namespace Orvel
{
class PersonData;
class PersonsModel;
}

/**
 * One person of the browser: its details, its actions as buttons, and its contacts,
 * of which the selected one can be taken out of the person ("Unmerge").
 *
 * The panel follows the person live: merges and unmerges, here or in another program,
 * and changes of its contacts show at once.
 */
class PersonPanel : public QWidget
{
    Q_OBJECT
public:
    /** A panel reading the contacts of its persons from @p model. */
    explicit PersonPanel(Orvel::PersonsModel *model, QWidget *parent = nullptr);
    ~PersonPanel() override;

    /** The contact selected among the person's contacts; empty when none is. */
    QString selectedContactUri() const;
    /** The list of the person's contacts, for the window's context menu. */
    QWidget *contactsView() const;

public Q_SLOTS:
    /** Shows the person @p personUri; an empty URI shows that nobody is selected. */
    void setPersonUri(const QString &personUri);

Q_SIGNALS:
    /** A change the user asked for failed, for the reason @p message. */
    void failed(const QString &message);
    /** Another contact of the person, or none, is selected. */
    void selectedContactChanged();

private:
    void scheduleRefresh();
    void refresh();
    void rebuildActions(const QString &personUri);
    void rebuildContacts(const QString &personUri);
    void updateUnmerge();
    void unmergeSelectedContact();

    Orvel::PersonsModel *const m_model;
    QStackedLayout *const m_pages;
    QLabel *const m_nobody;
    QWidget *const m_content;
    PersonDetails *const m_details;
    QToolBar *const m_actionBar;
    QListWidget *const m_contacts;
    QPushButton *const m_unmerge;
    QString m_personUri;
    // The person the view shows, a child of the panel made after the view: it lives
    // until the view is given the next one, or is gone itself.
    Orvel::PersonData *m_person = nullptr;
    // Parent of the current actions and of the plugins that made them.
    QObject *m_actionOwner = nullptr;
    bool m_refreshPending = false;
};

#endif
