// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_BROWSERWINDOW_H
#define LUMOPEOPLE_BROWSER_BROWSERWINDOW_H

#include <QMainWindow>
#include <QSharedPointer>
#include <QVector>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QStackedWidget;
class MessageBar;
class PersonPanel;
class PersonSearchModel;
class UrlOpener;

namespace Orvel
{
class AllContactsMonitor;
class MergeDialog;
class PersonsModel;
class PersonsSortFilterProxyModel;
class SynchronizableSource;
}

/**
 * The contact browser: every person of the data sources in a list that a search field
 * filters as one types, the current person in a panel with its details, actions and
 * contacts, merging of the selected persons and the duplicates manager.
 *
 * The persons are loaded once the window has been painted for the first time, so that
 * the user sees that they are loading; a window that is never shown loads nothing.
 * Without a data source, or with an empty address book, the window says so instead.
 *
 * Every action is in the menu bar, the person's and the contact's also in the context
 * menus of the person list and of the person's contacts. Failures, of the person
 * database, of a source or of an action, and the results of a synchronisation show in a
 * message bar above the content.
 */
class BrowserWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit BrowserWindow(QWidget *parent = nullptr);
    ~BrowserWindow() override;

    /** Whether settled() has been emitted. */
    bool isSettled() const;
    /** Whether the data sources have listed anyone; false before the persons are loaded. */
    bool hasPersons() const;

public Q_SLOTS:
    /** Opens the duplicates manager over all persons; it merges the groups the user checks. */
    Orvel::MergeDialog *findDuplicates();
    /** Opens the contact editor on a new contact, into an address book the user chooses. */
    void newContact();
    /** Opens the contact editor on the selected contact of the current person, or its only one. */
    void editContact();
    /** Asks whether to delete the selected contact from its address book, and deletes it if so. */
    void deleteContact();
    /** Synchronises every source that can, reporting each account's result in the window. */
    void synchronize();

Q_SIGNALS:
    /**
     * Emitted once, when the first load is over and the window shows its first person,
     * or why it has none.
     */
    void settled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createMenus();
    void load();
    QWidget *createBrowserPage();
    void createContextMenus();
    void followLoading();
    void updateLoadingCount();
    void scheduleRefresh();
    void refresh();
    void updateCounts();
    void updatePage();
    void followCurrentPerson();
    /** Has the chat addresses of the person @p personUri opened by the window, which says when nothing opens them. */
    void handleChatSchemes(const QString &personUri);
    void updateActions();
    /** Puts the actions of the current person into @p menu, before @p before. */
    void insertPersonActions(QMenu *menu, QAction *before);
    void mergeSelected();
    QString currentPersonUri() const;
    /** The contact that Delete and Unmerge act on: the one selected among the person's, or its only one. */
    QString targetContactUri() const;
    void unmergeContact();
    void removeContact(const QString &contactUri);
    void showSynchronization(Orvel::SynchronizableSource *source);
    void finishSynchronization();
    void showError(const QString &text);
    void selectPerson(const QString &personUri);

    QStackedWidget *const m_pages;
    QWidget *const m_loadingPage;
    QLabel *const m_emptyPage;
    QLabel *const m_loadingLabel;
    MessageBar *const m_messageBar;
    QAction *const m_mergeAction;
    QAction *const m_duplicatesAction;
    QAction *const m_unmergeAction;
    QAction *const m_deleteAction;
    QAction *const m_syncAction;
    QAction *const m_findAction;
    QAction *const m_quitAction;
    QLabel *const m_counts;
    QProgressBar *const m_syncProgress;
    UrlOpener *const m_urlOpener;
    // The separator of the Person menu before which the person's own actions (e-mail,
    // call, chat) are put while it shows, and the object owning those of the last menu shown.
    QAction *m_personActionsEnd = nullptr;
    QObject *m_personActionOwner = nullptr;
    // Made by load().
    Orvel::PersonsModel *m_persons = nullptr;
    Orvel::PersonsSortFilterProxyModel *m_sorted = nullptr;
    PersonSearchModel *m_search = nullptr;
    QWidget *m_browserPage = nullptr;
    QLineEdit *m_searchField = nullptr;
    QListView *m_personList = nullptr;
    PersonPanel *m_panel = nullptr;
    // The sources' listings, whose contacts are counted while the model takes them in.
    QVector<QSharedPointer<Orvel::AllContactsMonitor>> m_monitors;
    // The synchronisation under way: its sources not finished, the accounts reported.
    int m_synchronizing = 0;
    QStringList m_syncResults;
    bool m_syncFailed = false;
    bool m_hasSources = false;
    bool m_refreshPending = false;
    bool m_settled = false;
};

#endif
