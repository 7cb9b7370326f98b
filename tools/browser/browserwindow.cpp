// SPDX-License-Identifier: LGPL-2.1-or-later
#include "browserwindow.h"

#include "messagebar.h"
#include "personlistdelegate.h"
#include "personpanel.h"
#include "personsearchmodel.h"
#include "storefailure.h"
#include "urlopener.h"

#include <LumoCoreAddons/vpluginmetadata.h>
#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include <LumoPeople/personssortfilterproxymodel.h>
#include <LumoPeopleBackend/abstractcontact.h>
#include <LumoPeopleBackend/allcontactsmonitor.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/sourcedescription.h>
#include <LumoPeopleBackend/sourcesynchronization.h>
#include <LumoPeopleBackend/synchronizablesource.h>
#include <LumoPeopleWidgets/mergedialog.h>
#include <LumoPeopleWidgets/personactions.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using Orvel::PersonsModel;

namespace
{
// Shared by the search model's avatar size in load() and the list's icon size in
// createBrowserPage(), so a picture is asked for at the size it is drawn.
constexpr int s_avatarSize = 32;
constexpr int s_listWidth = 320;
// Room for an avatar and a dozen letters of a name in an 800 pixels wide window.
constexpr int s_listMinimumWidth = 240;
const QString s_panesKey = QStringLiteral("window/panes");

/** Whether any data source can list its contacts; a model without one never finishes loading. */
bool anySourceLists()
{
    // A source without a monitor counts as unable to list, and with no sources at all the search
    // finds nothing and gives false. load() keeps the answer in m_hasSources, which lets refresh()
    // settle without waiting for the model.
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    return std::any_of(sources.cbegin(), sources.cend(), [](Orvel::BasePersonsDataSource *source) {
        return !source->allContactsMonitor().isNull();
    });
}

/** What the window lacks for want of action or detail plugins; empty when it has both kinds. */
QString missingPluginsText()
{
    QStringList missing;
    // Only the presence of plugins under the namespace is tested. Both sentences can apply at
    // once, and they are then joined by a space into one note for the status bar.
    if (VPluginMetaData::findPlugins(QStringLiteral(LUMO_FIELD_PLUGIN_NAMESPACE)).isEmpty()) {
        missing.append(BrowserWindow::tr("No detail plugins found: phone numbers, organizations, groups and notes are not shown."));
    }
    if (VPluginMetaData::findPlugins(QStringLiteral(LUMO_ACTION_PLUGIN_NAMESPACE)).isEmpty()) {
        missing.append(BrowserWindow::tr("No action plugins found: there are no buttons to write, call or chat."));
    }
    return missing.join(QLatin1Char(' '));
}

/** What the sources tell of why they list nothing, each as a sentence of its own. */
QString emptyAddressBookText()
{
    QStringList why;
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : sources) {
        // The cast gives null for a source that does not describe itself. It then has an empty
        // text and is passed over, as is a source that has nothing to say.
        auto *const description = qobject_cast<Orvel::SourceDescription *>(source);
        const QString text = description ? description->emptyStateText() : QString();
        if (!text.isEmpty()) {
            // Turns a phrase into a sentence: "no account is set up" becomes "No account is set
            // up." The text therefore has to come without its own full stop, and at(0) relies on
            // the check for emptiness just above.
            why.append(text.at(0).toUpper() + text.mid(1) + QLatin1Char('.'));
        }
    }
    const QString empty = BrowserWindow::tr("The address book is empty.");
    // The reasons stand one to a line below a blank line; without any, the plain sentence is shown
    // alone.
    return why.isEmpty() ? empty : empty + QStringLiteral("\n\n") + why.join(QLatin1Char('\n'));
}

/** The sources that keep their contacts in accounts and can bring them up to date. */
QList<Orvel::SynchronizableSource *> synchronizableSources()
{
    QList<Orvel::SynchronizableSource *> synchronizable;
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : sources) {
        // Being listed here means only that the source has the interface. Whether it can
        // synchronise at the moment is a separate question, which load() and synchronize() put to
        // canSynchronize().
        if (auto *const synchronizing = qobject_cast<Orvel::SynchronizableSource *>(source)) {
            synchronizable.append(synchronizing);
        }
    }
    return synchronizable;
}

/** One line on what the sync of @p account did, or why it failed. */
QString accountResultText(const Orvel::SourceSynchronization::Account &account)
{
    // An error takes the place of the counts, so a failed account does not tell of changes it may
    // have made before it failed.
    if (!account.error.isEmpty()) {
        // Both strings go in through one call of arg(), so a "%2" inside an account's name is left
        // as it is instead of being replaced by the error.
        return BrowserWindow::tr("%1: failed: %2").arg(account.name, account.error);
    }
    return BrowserWindow::tr("%1: %2 added, %3 changed, %4 removed").arg(account.name).arg(account.added).arg(account.changed).arg(account.removed);
}
}

// Sets up only what can exist without contacts: the loading and empty pages, the actions, the
// menus and the status bar. The models, the list and the panel are made by load(), which the first
// paint of the loading page sets off. Code that can run before then must not count on m_persons or
// m_personList.
BrowserWindow::BrowserWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_pages(new QStackedWidget(this))
    , m_loadingPage(new QWidget(m_pages))
    , m_emptyPage(new QLabel(m_pages))
    , m_loadingLabel(new QLabel(tr("Loading contacts…"), m_loadingPage))
    , m_messageBar(new MessageBar(this))
    , m_mergeAction(new QAction(tr("&Merge"), this))
    , m_duplicatesAction(new QAction(tr("Find &Duplicates…"), this))
    , m_unmergeAction(new QAction(tr("&Unmerge Contact"), this))
    , m_deleteAction(new QAction(tr("D&elete Contact…"), this))
    , m_syncAction(new QAction(tr("&Synchronise"), this))
    , m_findAction(new QAction(tr("&Find…"), this))
    , m_quitAction(new QAction(tr("&Quit"), this))
    , m_counts(new QLabel(this))
    , m_syncProgress(new QProgressBar(this))
    , m_urlOpener(new UrlOpener(this))
{
    setWindowTitle(tr("Contacts"));

    auto *const busy = new QProgressBar(m_loadingPage);
    // No maximum: the bar shows that something goes on, not how much is left.
    busy->setRange(0, 0);
    busy->setMaximumWidth(300);
    auto *const loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addStretch();
    m_loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    loadingLayout->addWidget(m_loadingLabel, 0, Qt::AlignHCenter);
    loadingLayout->addWidget(busy, 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    m_emptyPage->setObjectName(QStringLiteral("emptyPage"));
    m_emptyPage->setAlignment(Qt::AlignCenter);
    m_emptyPage->setWordWrap(true);
    m_emptyPage->setTextFormat(Qt::PlainText);
    // The first page added to a stack becomes its current one, so the loading page is what the
    // window shows at first and what receives the paint event that eventFilter() waits for.
    m_pages->addWidget(m_loadingPage);
    m_pages->addWidget(m_emptyPage);
    auto *const central = new QWidget(this);
    auto *const centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(m_messageBar);
    // The stretch gives the pages the spare height, while the message bar above them takes just
    // what it needs.
    centralLayout->addWidget(m_pages, 1);
    setCentralWidget(central);

    createActions();
    createMenus();
    QToolBar *const toolBar = addToolBar(tr("Persons"));
    toolBar->setMovable(false);
    // The tool bar, the menus and the context menus share the same action objects, so enabling or
    // disabling one in updateActions() shows in every place it appears.
    toolBar->addAction(m_mergeAction);
    toolBar->addAction(m_duplicatesAction);
    toolBar->addAction(m_syncAction);

    m_counts->setObjectName(QStringLiteral("counts"));
    statusBar()->addPermanentWidget(m_counts);
    m_syncProgress->setObjectName(QStringLiteral("syncProgress"));
    // No maximum: a source says when its accounts are done, not how far they are.
    m_syncProgress->setRange(0, 0);
    m_syncProgress->setMaximumWidth(120);
    m_syncProgress->hide();
    // Permanent widgets stay visible while a temporary message such as "Synchronising…" is shown;
    // an ordinary status bar widget would be covered by it.
    statusBar()->addPermanentWidget(m_syncProgress);

    // The schemes of the e-mail and call actions; chat schemes come with the persons.
    m_urlOpener->handleScheme(QStringLiteral("mailto"));
    m_urlOpener->handleScheme(QStringLiteral("tel"));
    connect(m_urlOpener, &UrlOpener::failed, this, &BrowserWindow::showError);

    m_loadingPage->installEventFilter(this);
}

BrowserWindow::~BrowserWindow() = default;

void BrowserWindow::createActions()
{
    // Gives an action its name, tip and shortcut and leaves it disabled. The actions that work on
    // persons are enabled by updateActions() once the browser page is up, and the one for
    // synchronising by load(). An action that should work from the start has to be enabled after
    // this call, as the one for quitting is.
    const auto setUp = [this](QAction *action, const char *name, const QString &toolTip, const QKeySequence &shortcut) {
        action->setObjectName(QLatin1String(name));
        action->setToolTip(toolTip);
        action->setShortcut(shortcut);
        action->setEnabled(false);
        // In the window, whichever widget has the focus; a text field keeps its own keys.
        addAction(action);
    };
    setUp(m_mergeAction, "mergeAction", tr("Make the selected persons one person"), QKeySequence(Qt::CTRL | Qt::Key_M));
    // An empty key sequence means that the action has no shortcut.
    setUp(m_duplicatesAction, "findDuplicatesAction", tr("Look for persons that may be the same human being"), QKeySequence());
    setUp(m_unmergeAction, "unmergeAction", tr("Take the selected contact out of its person"), QKeySequence());
    setUp(m_deleteAction, "deleteAction", tr("Delete the selected contact from its address book"), QKeySequence::Delete);
    setUp(m_syncAction, "synchronizeAction", tr("Bring the contacts of every account up to date"), QKeySequence(Qt::Key_F5));
    setUp(m_findAction, "findAction", tr("Search by name, e-mail or phone"), QKeySequence::Find);
    // Not every desktop binds a key to quit; this is the common one.
    setUp(m_quitAction, "quitAction", tr("Close the window"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quitAction->setEnabled(true);
    // On macOS this role moves the action into the application menu.
    m_quitAction->setMenuRole(QAction::QuitRole);
    // Until a source is known to synchronise.
    m_syncAction->setVisible(false);

    connect(m_mergeAction, &QAction::triggered, this, &BrowserWindow::mergeSelected);
    connect(m_duplicatesAction, &QAction::triggered, this, &BrowserWindow::findDuplicates);
    connect(m_unmergeAction, &QAction::triggered, this, &BrowserWindow::unmergeContact);
    connect(m_deleteAction, &QAction::triggered, this, &BrowserWindow::deleteContact);
    connect(m_syncAction, &QAction::triggered, this, &BrowserWindow::synchronize);
    connect(m_findAction, &QAction::triggered, this, [this] {
        // The search field is made in createBrowserPage(). Until then the pointer must not be
        // used, which holds because updateActions() enables the find action only while the browser
        // page is shown.
        m_searchField->setFocus(Qt::ShortcutFocusReason);
        m_searchField->selectAll();
    });
    connect(m_quitAction, &QAction::triggered, this, &QWidget::close);
}

void BrowserWindow::createMenus()
{
    QMenu *const file = menuBar()->addMenu(tr("&File"));
    file->addAction(m_syncAction);
    file->addSeparator();
    file->addAction(m_quitAction);
    QMenu *const edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(m_findAction);
    QMenu *const person = menuBar()->addMenu(tr("&Person"));
    person->setObjectName(QStringLiteral("personMenu"));
    QAction *const newContact = person->addAction(tr("&New Contact…"));
    newContact->setObjectName(QStringLiteral("newContactAction"));
    newContact->setShortcut(QKeySequence::New);
    addAction(newContact); // the shortcut works anywhere in the window
    connect(newContact, &QAction::triggered, this, &BrowserWindow::newContact);
    QAction *const editContact = person->addAction(tr("&Edit Contact…"));
    editContact->setObjectName(QStringLiteral("editContactAction"));
    connect(editContact, &QAction::triggered, this, &BrowserWindow::editContact);
    person->addSeparator();
    person->addAction(m_mergeAction);
    person->addAction(m_duplicatesAction);
    person->addSeparator();
    // insertPersonActions() puts the current person's actions in front of this separator and
    // behind the one just added. With no such actions the two separators are neighbours, and a
    // QMenu draws neighbouring separators as one.
    m_personActionsEnd = person->addSeparator();
    person->addAction(m_unmergeAction);
    person->addAction(m_deleteAction);
    // The actions depend on the current person, so they are made anew each time the menu opens and
    // not when the selection changes.
    connect(person, &QMenu::aboutToShow, this, [this, person] {
        insertPersonActions(person, m_personActionsEnd);
    });
}

bool BrowserWindow::isSettled() const
{
    return m_settled;
}

bool BrowserWindow::hasPersons() const
{
    // Before load() there is no model, and the answer is false instead of a null access.
    return m_persons && m_persons->rowCount() > 0;
}

bool BrowserWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The sources may keep the event loop busy while they read; the loading page is on
    // the screen before they start.
    if (watched == m_loadingPage && event->type() == QEvent::Paint && !m_persons) {
        // A widget may be painted many times. Taking the filter off at the first paint keeps
        // load() from being queued twice, which would build a second set of models and pages.
        m_loadingPage->removeEventFilter(this);
        // Queued, so that this paint is finished before load() starts. A direct call would run the
        // loading inside the paint event, with the page not yet drawn.
        QMetaObject::invokeMethod(this, &BrowserWindow::load, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

// Runs once, queued by eventFilter(). The models form a chain: m_persons holds persons with their
// contacts below them, m_sorted orders them and m_search filters for the list. The browser page
// comes after the chain because its list and its panel take the models as they are made, and the
// signals are connected last, when everything refresh() touches exists.
void BrowserWindow::load()
{
    m_persons = new PersonsModel(this);
    // Has to be known before the first refresh(), which picks the page by it.
    m_hasSources = anySourceLists();
    const QString missingPlugins = missingPluginsText();
    if (!missingPlugins.isEmpty()) {
        auto *const note = new QLabel(missingPlugins, this);
        note->setObjectName(QStringLiteral("missingPluginsNote"));
        note->setWordWrap(true);
        // An ordinary widget, not a permanent one, so a temporary status message hides the note
        // for as long as it lasts.
        statusBar()->addWidget(note, 1);
    }
    // Sorted once below the search, which then only filters: a letter typed does not sort
    // every person anew.
    m_sorted = new Orvel::PersonsSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_persons);
    m_sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    // A sort proxy keeps the order of its source until sort() is called. Column 0 is the one the
    // persons are in.
    m_sorted->sort(0);
    m_search = new PersonSearchModel(this);
    m_search->setAvatarSize(QSize(s_avatarSize, s_avatarSize));
    m_search->setSourceModel(m_sorted);
    m_browserPage = createBrowserPage();
    m_pages->addWidget(m_browserPage);

    const PersonManager *const manager = PersonManager::instance();
    // An unusable store does not end the loading: the contacts can still be browsed, and the
    // message tells which part does not work.
    if (!manager->isUsable()) {
        showError(tr("%1 Persons can be neither merged nor unmerged.").arg(storeFailureText(manager, manager->databaseFailure())));
    }
    const QList<Orvel::SynchronizableSource *> synchronizable = synchronizableSources();
    // Two separate states: the action is hidden when no source has the interface, and visible but
    // disabled when sources have it and none can synchronise at present.
    m_syncAction->setVisible(!synchronizable.isEmpty());
    m_syncAction->setEnabled(std::any_of(synchronizable.cbegin(), synchronizable.cend(), [](Orvel::SynchronizableSource *source) {
        return source->canSynchronize();
    }));
    // Collects the monitors before the handler below can clear them at the end of the loading.
    followLoading();

    connect(m_persons, &PersonsModel::modelInitialized, this, [this](bool success) {
        // A database that cannot be used fails the listing too; it has been said.
        if (!success && PersonManager::instance()->isUsable()) {
            showError(tr("A data source could not list all its contacts."));
        }
        // The monitors served only the count on the loading page, so the window gives up its share
        // in them here.
        m_monitors.clear();
        scheduleRefresh();
    });
    // Both ends of the chain are watched because each sees changes that the other may not: typing
    // a search changes the rows of m_search alone, while the totals in the status bar are counted
    // from m_persons. The casts give the list one common element type.
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(m_persons), static_cast<QAbstractItemModel *>(m_search)}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &BrowserWindow::scheduleRefresh);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &BrowserWindow::scheduleRefresh);
        connect(model, &QAbstractItemModel::modelReset, this, &BrowserWindow::scheduleRefresh);
    }
    // Covers what happened before the connections were made, and the case without sources, where
    // no model signal may ever come to bring up the empty page.
    scheduleRefresh();
}

QWidget *BrowserWindow::createBrowserPage()
{
    auto *const splitter = new QSplitter(m_pages);
    auto *const listSide = new QWidget(splitter);
    m_searchField = new QLineEdit(listSide);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(tr("Search by name, e-mail or phone"));
    m_searchField->setClearButtonEnabled(true);
    m_personList = new QListView(listSide);
    m_personList->setObjectName(QStringLiteral("personList"));
    m_personList->setModel(m_search);
    m_personList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_personList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_personList->setIconSize(QSize(s_avatarSize, s_avatarSize));
    // Every row has the height of the first, so a long list is laid out at once.
    m_personList->setUniformItemSizes(true);
    m_personList->setItemDelegate(new PersonListDelegate(m_personList));
    listSide->setMinimumWidth(s_listMinimumWidth);
    auto *const listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_searchField);
    listLayout->addWidget(m_personList);

    // The panel gets the unfiltered model, so the person it shows does not depend on the search
    // text.
    m_panel = new PersonPanel(m_persons, splitter);
    splitter->addWidget(listSide);
    splitter->addWidget(m_panel);
    // The list starts with 320 and the details with 640, one part to two; the splitter scales them
    // to the width it really has.
    splitter->setSizes({s_listWidth, s_listWidth * 2});
#include <QPushButton>
    // The panes keep usable widths, the details take what the window gains, and the
    // user's division is kept for the next start.
    splitter->setObjectName(QStringLiteral("panes"));
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(1, 1);
    // Has to follow setSizes(). On the first start there is no saved value, restoreState() rejects
    // the empty array, and the sizes set above remain.
    splitter->restoreState(QSettings().value(s_panesKey).toByteArray());
    // Stored at each move of the handle, so nothing has to be saved when the window closes.
    connect(splitter, &QSplitter::splitterMoved, splitter, [splitter] {
        QSettings().setValue(s_panesKey, splitter->saveState());
    });

    connect(m_searchField, &QLineEdit::textChanged, m_search, &PersonSearchModel::setSearchText);
    // setModel() gives a view a new selection model, so these connections must come after it. A
    // new current row needs the whole refresh, since the panel has to follow it; a mere change of
    // selection affects only which actions are enabled.
    connect(m_personList->selectionModel(), &QItemSelectionModel::currentChanged, this, &BrowserWindow::scheduleRefresh);
    connect(m_personList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &BrowserWindow::updateActions);
    connect(m_panel, &PersonPanel::failed, this, &BrowserWindow::showError);
    connect(m_panel, &PersonPanel::selectedContactChanged, this, &BrowserWindow::updateActions);
    // Needs both the list and the panel, as it hangs a menu on each of them.
    createContextMenus();
    return splitter;
}

void BrowserWindow::createContextMenus()
{
    auto *const personMenu = new QMenu(m_personList);
    personMenu->setObjectName(QStringLiteral("personContextMenu"));
    personMenu->addAction(m_mergeAction);
    personMenu->addAction(m_duplicatesAction);
    // Marks the place for the person's actions: they go between the duplicates action and this
    // separator.
    QAction *const personActionsEnd = personMenu->addSeparator();
    personMenu->addAction(m_deleteAction);
    connect(personMenu, &QMenu::aboutToShow, this, [this, personMenu, personActionsEnd] {
        insertPersonActions(personMenu, personActionsEnd);
    });
    m_personList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_personList, &QWidget::customContextMenuRequested, this, [this, personMenu](const QPoint &position) {
        // The menu is about the row under the pointer, as a click would have chosen it.
        const QModelIndex row = m_personList->indexAt(position);
        // A row that is already selected keeps the selection as it is. With three persons
        // selected, a right click on one of them still offers to merge the three; a click on a
        // fourth row makes that one the sole selection.
        if (row.isValid() && !m_personList->selectionModel()->isSelected(row)) {
            m_personList->setCurrentIndex(row);
            // Called directly, so that the panel is given the new person before the menu opens.
            // The refresh that the change of row has scheduled would come only on a later pass of
            // the event loop.
            refresh();
        }
        personMenu->popup(m_personList->viewport()->mapToGlobal(position));
    });

    QWidget *const contacts = m_panel->contactsView();
    auto *const contactMenu = new QMenu(contacts);
    contactMenu->setObjectName(QStringLiteral("contactContextMenu"));
    contactMenu->addAction(m_unmergeAction);
    contactMenu->addAction(m_deleteAction);
    contacts->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area gives the position in its viewport.
    auto *const contactsArea = qobject_cast<QAbstractScrollArea *>(contacts);
    // A contacts view that is not a scroll area reports positions in its own coordinates, so it
    // serves as the origin itself.
    QWidget *const origin = contactsArea ? contactsArea->viewport() : contacts;
    connect(contacts, &QWidget::customContextMenuRequested, this, [origin, contactMenu](const QPoint &position) {
        contactMenu->popup(origin->mapToGlobal(position));
    });
}

void BrowserWindow::followLoading()
{
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : sources) {
        // A null monitor belongs to a source that cannot list its contacts; it has nothing to add
        // to the count.
        const QSharedPointer<Orvel::AllContactsMonitor> monitor = source->allContactsMonitor();
        if (!monitor) {
            continue;
        }
        m_monitors.append(monitor);
        // A source that is already done will not signal again, so it needs no connection, but its
        // monitor is kept above and its contacts are counted with the others.
        if (!monitor->isInitialFetchComplete()) {
            connect(monitor.data(), &Orvel::AllContactsMonitor::initialFetchComplete, this, &BrowserWindow::updateLoadingCount);
        }
    }
}

void BrowserWindow::updateLoadingCount()
{
    // A source hands its contacts over at the end of its listing; the model then takes a
    // large book in over several passes of the event loop, in which the count shows.
    int listed = 0;
    for (const QSharedPointer<Orvel::AllContactsMonitor> &monitor : qAsConst(m_monitors)) {
        // The sum is made afresh at every signal, from the finished sources alone. With sources of
        // 120 and 30 contacts done and a third still listing, the label says 150.
        if (monitor->isInitialFetchComplete()) {
            listed += monitor->contacts().size();
        }
    }
    m_loadingLabel->setText(tr("Loading contacts… %1 so far").arg(QLocale().toString(listed)));
}

void BrowserWindow::scheduleRefresh()
{
    // Models report changes row by row and in the middle of their own; the window looks
    // at them once they are done.
    if (!m_refreshPending) {
        m_refreshPending = true;
        QTimer::singleShot(0, this, &BrowserWindow::refresh);
    }
}

void BrowserWindow::refresh()
{
    // Cleared before the work, so that a change caused by this refresh schedules another. When
    // followCurrentPerson() picks the first row, the change of row asks for one more run; that run
    // finds a valid row and picks none, so the chain ends.
    m_refreshPending = false;
    updatePage();
    updateCounts();
    followCurrentPerson();
    // The signal goes out once, when the model has finished or when there is no source that could
    // make it finish. Pages, counts and panel are up to date by then, so a receiver sees the final
    // state of the window.
    if (!m_settled && (m_persons->isInitialized() || !m_hasSources)) {
        m_settled = true;
        Q_EMIT settled();
    }
}

void BrowserWindow::updatePage()
{
    // Tested first, because without a listing source the model does not become initialised and the
    // loading page would stay for good.
    if (!m_hasSources) {
        m_emptyPage->setText(tr("No data source is installed, so there are no contacts to show."));
        m_pages->setCurrentWidget(m_emptyPage);
    } else if (!m_persons->isInitialized()) {
        m_pages->setCurrentWidget(m_loadingPage);
    } else if (m_persons->rowCount() == 0) {
        m_emptyPage->setText(emptyAddressBookText());
        m_pages->setCurrentWidget(m_emptyPage);
    } else {
        m_pages->setCurrentWidget(m_browserPage);
    }
    // Must come after the page is chosen, since updateActions() looks at which page is current.
    updateActions();
}

void BrowserWindow::updateCounts()
{
    const int persons = m_persons->rowCount();
    int contacts = 0;
    for (int row = 0; row < persons; ++row) {
        // The model is a tree, with persons at the top and their contacts below. Three persons
        // with 1, 3 and 2 contacts give "3 persons, 6 contacts".
        contacts += m_persons->rowCount(m_persons->index(row, 0));
    }
    const QString contactsText = contacts == 1 ? tr("1 contact") : tr("%1 contacts").arg(contacts);
    const QString personsText = persons == 1 ? tr("1 person") : tr("%1 persons").arg(persons);
    // During a search the number of matches comes first and the totals stay those of the whole
    // address book, as in "2 of 3 persons, 6 contacts". The first arg() uses up %1, so the two
    // strings of the second call land in %2 and %3.
    m_counts->setText(m_search->searchedText().isEmpty()
                          ? tr("%1, %2").arg(personsText, contactsText)
                          : tr("%1 of %2, %3").arg(m_search->rowCount()).arg(personsText, contactsText));
}

void BrowserWindow::followCurrentPerson()
{
    // Someone is always shown while the list has anyone, the first person to begin with.
    if (!m_personList->currentIndex().isValid() && m_search->rowCount() > 0 && m_persons->isInitialized()) {
        m_personList->setCurrentIndex(m_search->index(0, 0));
    }
    // Read after the row may have been set above. It is empty when the list shows nobody, and the
    // panel is then given the empty URI.
    const QString personUri = currentPersonUri();
    // Comes before the panel is given the person, so the schemes are announced before anything in
    // the panel can be clicked.
    handleChatSchemes(personUri);
    m_panel->setPersonUri(personUri);
}

void BrowserWindow::handleChatSchemes(const QString &personUri)
{
    // An unknown URI gives an invalid index, and the row count of an invalid index would be the
    // number of persons; that is why it is taken as 0 contacts.
    const QModelIndex person = m_persons->indexForPersonUri(personUri);
    // The root's rows are persons.
    const int contacts = person.isValid() ? m_persons->rowCount(person) : 0;
    for (int row = 0; row < contacts; ++row) {
        const QStringList addresses = m_persons->contactCustomProperty(m_persons->index(row, 0, person), Orvel::AbstractContact::AllImppProperty).toStringList();
        for (const QString &address : addresses) {
            // An address is read as a URL, and the part before the colon is its scheme: "xmpp:ann"
            // gives "xmpp". The same scheme may be handed over many times, as this runs at every
            // refresh.
            m_urlOpener->handleScheme(QUrl(address.trimmed()).scheme());
        }
    }
}

void BrowserWindow::updateActions()
{
    // On the loading and empty pages the actions below are all disabled, whatever the list or the
    // panel still holds.
    const bool browsing = m_pages->currentWidget() == m_browserPage;
    m_duplicatesAction->setEnabled(browsing);
    m_findAction->setEnabled(browsing);
    // Merging takes at least two rows; with a single one there is nothing to join.
    m_mergeAction->setEnabled(browsing && m_personList->selectionModel()->selectedRows().size() >= 2);
    const QString contact = browsing ? targetContactUri() : QString();
    m_deleteAction->setEnabled(!contact.isEmpty());
    // Only a stored person has contacts to take out.
    m_unmergeAction->setEnabled(!contact.isEmpty() && Orvel::isPersonUri(currentPersonUri()));
}

void BrowserWindow::insertPersonActions(QMenu *menu, QAction *before)
{
    // The previous actions were requested with this object as their owner and go with it, and a
    // deleted QAction leaves the menus it was in. Without this, each opening would add another
    // set. Both person menus share the one owner, so opening either of them clears the other.
    delete m_personActionOwner;
    m_personActionOwner = new QObject(this);
    const QString personUri = currentPersonUri();
    // Without a current person the menu keeps just its fixed entries.
    if (!personUri.isEmpty()) {
        menu->insertActions(before, Orvel::actionsForPerson(personUri, m_personActionOwner));
    }
}

QString BrowserWindow::currentPersonUri() const
{
    // Gives an empty string both before the list exists and when no row is current, as an invalid
    // index has no data. Callers test for the empty string.
    return m_personList ? m_personList->currentIndex().data(PersonsModel::PersonUriRole).toString() : QString();
}

// Settles which contact the unmerge and delete actions mean. A contact selected in the panel comes
// first; failing that, the current person's contact if there is exactly one. For a person with
// three contacts and none selected the answer is empty, which disables both actions instead of
// letting one be picked by chance.
QString BrowserWindow::targetContactUri() const
{
    const QString selected = m_panel->selectedContactUri();
    if (!selected.isEmpty()) {
        return selected;
    }
    const QModelIndex person = m_persons->indexForPersonUri(currentPersonUri());
    return person.isValid() && m_persons->rowCount(person) == 1 ? m_persons->index(0, 0, person).data(PersonsModel::ContactUriRole).toString()
                                                               : QString();
}

void BrowserWindow::unmergeContact()
{
    const QString contactUri = targetContactUri();
    // The target is worked out again when the action is triggered, and an empty one is passed over
    // without a message.
    if (!contactUri.isEmpty() && !Orvel::unmergeContact(contactUri)) {
        const PersonManager *const manager = PersonManager::instance();
        showError(storeFailureText(manager, manager->lastFailure()));
    }
}

void BrowserWindow::deleteContact()
{
    const QString contactUri = targetContactUri();
    if (contactUri.isEmpty()) {
        return;
    }
    // The URI stands in for the name if the contact is not found below the current person, so the
    // question still names something.
    QString name = contactUri;
    const QModelIndex person = m_persons->indexForPersonUri(currentPersonUri());
    const int contacts = person.isValid() ? m_persons->rowCount(person) : 0;
    for (int row = 0; row < contacts; ++row) {
        const QModelIndex contact = m_persons->index(row, 0, person);
        if (contact.data(PersonsModel::ContactUriRole).toString() == contactUri) {
            name = contact.data(PersonsModel::FormattedNameRole).toString();
        }
    }
    auto *const question = new QMessageBox(QMessageBox::Question, tr("Delete Contact"),
                                           tr("Delete the contact \"%1\" from its address book? This cannot be undone.").arg(name),
                                           QMessageBox::Cancel, this);
    question->setObjectName(QStringLiteral("deleteQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *const deleteButton = question->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    // The Enter key then cancels; deleting takes a deliberate choice of the other button.
    question->setDefaultButton(QMessageBox::Cancel);
    // The URI is captured by value: the question does not block the window's event handling, and
    // the current person may have changed by the time it is answered. The deletion applies to the
    // contact that was asked about.
    connect(question, &QMessageBox::finished, this, [this, question, deleteButton, contactUri] {
        // Compares the button itself, because the result code of a button added with its own text
        // is not one of the standard values.
        if (question->clickedButton() == deleteButton) {
            removeContact(contactUri);
        }
    });
    // Returns at once; the answer arrives through the handler above.
    question->open();
}

// Takes two steps that can fail separately: the address book has to delete the contact, and the
// store has to let it go from its person. Each failure has its own message, since in the second
// case the contact itself is already gone.
void BrowserWindow::removeContact(const QString &contactUri)
{
    PersonManager *const manager = PersonManager::instance();
    // Has to be asked before the deletion. Afterwards a missing entry could mean either that it
    // was removed or that the contact never belonged to a stored person.
    const bool inStoredPerson = !manager->personUriForContact(contactUri).isNull();
    if (!Orvel::PersonPluginManager::deleteContact(contactUri)) {
        showError(tr("The contact \"%1\" was not deleted: its address book refused it.").arg(contactUri));
    } else if (inStoredPerson && !manager->personUriForContact(contactUri).isNull()) {
        showError(tr("The contact was deleted, but it stays in its person: %1").arg(storeFailureText(manager, manager->lastFailure())));
    }
}

// Starts every source that can synchronise and leaves the rest to their signals. m_synchronizing
// counts the sources still running: with two started it goes from 2 to 0 as they finish, and the
// last one calls finishSynchronization().
void BrowserWindow::synchronize()
{
    // One run at a time: a second would clear the results that the first is still collecting.
    if (m_synchronizing > 0) {
        return;
    }
    const QList<Orvel::SynchronizableSource *> sources = synchronizableSources();
    m_syncResults.clear();
    m_syncFailed = false;
    for (Orvel::SynchronizableSource *source : sources) {
        if (source->canSynchronize()) {
            showSynchronization(source);
        }
    }
    // Still 0 if no source could synchronise; the progress bar is then not shown, as no signal
    // would come to hide it again.
    if (m_synchronizing > 0) {
        m_syncAction->setEnabled(false);
        m_syncProgress->show();
        statusBar()->showMessage(tr("Synchronising…"));
    }
}

void BrowserWindow::showSynchronization(Orvel::SynchronizableSource *source)
{
    Orvel::SourceSynchronization *const synchronization = source->synchronize();
    ++m_synchronizing;
    // The same object on every sync of the source: these connections last for this one.
    auto *const run = new QObject(this);
    connect(synchronization, &Orvel::SourceSynchronization::accountSynchronized, run,
            [this](const Orvel::SourceSynchronization::Account &account) {
                // Once set, the flag stays for the whole run: an account that succeeds later does
                // not cover up one that failed.
                m_syncFailed = m_syncFailed || !account.error.isEmpty();
                m_syncResults.append(accountResultText(account));
            });
    connect(synchronization, &Orvel::SourceSynchronization::finished, run, [this, run] {
        delete run;
        if (--m_synchronizing == 0) {
            finishSynchronization();
        }
    });
}

void BrowserWindow::finishSynchronization()
{
    m_syncProgress->hide();
    statusBar()->clearMessage();
    // Done before the early return below, so the action comes back even when no account reported
    // anything.
    m_syncAction->setEnabled(true);
    if (m_syncResults.isEmpty()) {
        m_messageBar->showMessage(tr("There is no account to synchronise."), MessageBar::Information);
        return;
    }
    const QString title = m_syncFailed ? tr("The synchronisation failed for an account.") : tr("The synchronisation is done.");
    // The title is followed by one line per account, for example "Work: 2 added, 0 changed, 1
    // removed". A single failure shows the whole message as an error, with the successful accounts
    // still listed.
    m_messageBar->showMessage(title + QLatin1Char('\n') + m_syncResults.join(QLatin1Char('\n')), m_syncFailed ? MessageBar::Error : MessageBar::Information);
}

void BrowserWindow::showError(const QString &text)
{
    m_messageBar->showMessage(text, MessageBar::Error);
}

void BrowserWindow::mergeSelected()
{
    QStringList uris;
    const QModelIndexList selected = m_personList->selectionModel()->selectedRows();
    // The selected rows belong to the search model, which passes the person's URI through from the
    // model below, so no mapping is needed here.
    for (const QModelIndex &index : selected) {
        uris.append(index.data(PersonsModel::PersonUriRole).toString());
    }
    const QString personUri = Orvel::mergeContacts(uris);
    // An empty URI is how a failed merge shows. The selection is left as it was, so the user can
    // try again.
    if (personUri.isEmpty()) {
        const PersonManager *const manager = PersonManager::instance();
        showError(storeFailureText(manager, manager->lastFailure()));
        return;
    }
    // The models have taken the merge in when it returns.
    selectPerson(personUri);
}

void BrowserWindow::selectPerson(const QString &personUri)
{
    // Goes up the chain one model at a time, as an index is valid only for the model that made it:
    // from m_persons to m_sorted to m_search. If the search text hides the person, or the URI is
    // unknown, the result is invalid and the current row stays.
    const QModelIndex row = m_search->mapFromSource(m_sorted->mapFromSource(m_persons->indexForPersonUri(personUri)));
    if (row.isValid()) {
        m_personList->setCurrentIndex(row);
        m_personList->scrollTo(row);
    }
}

// Returns while the dialog is still open. The dialog deletes itself when it is closed, so a caller
// must not keep the pointer beyond that.
Orvel::MergeDialog *BrowserWindow::findDuplicates()
{
    auto *const dialog = new Orvel::MergeDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPersonsModel(m_persons);
    dialog->open();
    return dialog;
}
