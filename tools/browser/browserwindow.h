#ifndef LUMOPEOPLE_BROWSER_BROWSERWINDOW_H
#define LUMOPEOPLE_BROWSER_BROWSERWINDOW_H

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class PersonPanel;
class PersonSearchModel;

namespace Orvel
{
class MergeDialog;
class PersonsModel;
class PersonsSortFilterProxyModel;
}

/**
 * The contact browser: every person of the data sources in a list that a search field
 * filters as one types, the current person in a panel with its details, actions and
 * contacts, merging of the selected persons and the duplicates manager.
 *
 * The persons are loaded once the window has been painted for the first time, so that
 * the user sees that they are loading; a window that is never shown loads nothing.
 * Without a data source, or with an empty address book, the window says so instead.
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
    void newContact();
    void editContact();

Q_SIGNALS:
    /**
     * Emitted once, when the first load is over and the window shows its first person,
     * or why it has none.
     */
    void settled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    QWidget *createBrowserPage();
    void scheduleRefresh();
    void refresh();
    void updateCounts();
    void updatePage();
    void followCurrentPerson();
    void updateMergeAction();
    void mergeSelected();
    void selectPerson(const QString &personUri);

    QStackedWidget *const m_pages;
    QWidget *const m_loadingPage;
    QLabel *const m_emptyPage;
    QAction *const m_mergeAction;
    QAction *const m_duplicatesAction;
    QLabel *const m_counts;
    // Made by load().
    Orvel::PersonsModel *m_persons = nullptr;
    Orvel::PersonsSortFilterProxyModel *m_sorted = nullptr;
    PersonSearchModel *m_search = nullptr;
    QWidget *m_browserPage = nullptr;
    QLineEdit *m_searchField = nullptr;
    QListView *m_personList = nullptr;
    PersonPanel *m_panel = nullptr;
    bool m_hasSources = false;
    bool m_refreshPending = false;
    bool m_settled = false;
};

#endif
