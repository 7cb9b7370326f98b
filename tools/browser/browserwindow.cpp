#include "browserwindow.h"

#include "personpanel.h"
#include "personsearchmodel.h"
#include "storefailure.h"

#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include <LumoPeople/personssortfilterproxymodel.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/sourcedescription.h>
#include <LumoPeopleWidgets/mergedialog.h>

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using Orvel::PersonsModel;

namespace
{
constexpr int s_avatarSize = 32;
constexpr int s_listWidth = 320;
constexpr int s_messageTimeoutMs = 8000;

/** Whether any data source can list its contacts; a model without one never finishes loading. */
bool anySourceLists()
{
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    return std::any_of(sources.cbegin(), sources.cend(), [](Orvel::BasePersonsDataSource *source) {
        return !source->allContactsMonitor().isNull();
    });
}

/** What the sources tell of why they list nothing, each as a sentence of its own. */
QString emptyAddressBookText()
{
    QStringList why;
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : sources) {
        auto *const description = qobject_cast<Orvel::SourceDescription *>(source);
        const QString text = description ? description->emptyStateText() : QString();
        if (!text.isEmpty()) {
            why.append(text.at(0).toUpper() + text.mid(1) + QLatin1Char('.'));
        }
    }
    const QString empty = BrowserWindow::tr("The address book is empty.");
    return why.isEmpty() ? empty : empty + QStringLiteral("\n\n") + why.join(QLatin1Char('\n'));
}
}

BrowserWindow::BrowserWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_pages(new QStackedWidget(this))
    , m_loadingPage(new QWidget(m_pages))
    , m_emptyPage(new QLabel(m_pages))
    , m_mergeAction(new QAction(tr("Merge"), this))
    , m_duplicatesAction(new QAction(tr("Find Duplicates…"), this))
    , m_counts(new QLabel(this))
{
    setWindowTitle(tr("Contacts"));

    auto *const loadingLabel = new QLabel(tr("Loading contacts…"), m_loadingPage);
    auto *const busy = new QProgressBar(m_loadingPage);
    // No maximum: the bar shows that something goes on, not how much is left.
    busy->setRange(0, 0);
    busy->setMaximumWidth(300);
    auto *const loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addStretch();
    loadingLayout->addWidget(loadingLabel, 0, Qt::AlignHCenter);
    loadingLayout->addWidget(busy, 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    m_emptyPage->setObjectName(QStringLiteral("emptyPage"));
    m_emptyPage->setAlignment(Qt::AlignCenter);
    m_emptyPage->setWordWrap(true);
    m_emptyPage->setTextFormat(Qt::PlainText);
    m_pages->addWidget(m_loadingPage);
    m_pages->addWidget(m_emptyPage);
    setCentralWidget(m_pages);

    m_mergeAction->setObjectName(QStringLiteral("mergeAction"));
    m_mergeAction->setToolTip(tr("Make the selected persons one person"));
    m_mergeAction->setEnabled(false);
    m_duplicatesAction->setObjectName(QStringLiteral("findDuplicatesAction"));
    m_duplicatesAction->setToolTip(tr("Look for persons that may be the same human being"));
    m_duplicatesAction->setEnabled(false);
    connect(m_mergeAction, &QAction::triggered, this, &BrowserWindow::mergeSelected);
    connect(m_duplicatesAction, &QAction::triggered, this, &BrowserWindow::findDuplicates);
    QToolBar *const toolBar = addToolBar(tr("Persons"));
    toolBar->setMovable(false);
    toolBar->addAction(m_mergeAction);
    toolBar->addAction(m_duplicatesAction);

    m_counts->setObjectName(QStringLiteral("counts"));
    statusBar()->addPermanentWidget(m_counts);

    m_loadingPage->installEventFilter(this);
}

BrowserWindow::~BrowserWindow() = default;

bool BrowserWindow::isSettled() const
{
    return m_settled;
}

bool BrowserWindow::hasPersons() const
{
    return m_persons && m_persons->rowCount() > 0;
}

bool BrowserWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The sources may keep the event loop busy while they read; the loading page is on
    // the screen before they start.
    if (watched == m_loadingPage && event->type() == QEvent::Paint && !m_persons) {
        m_loadingPage->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &BrowserWindow::load, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void BrowserWindow::load()
{
    m_persons = new PersonsModel(this);
    m_hasSources = anySourceLists();
    // Sorted once below the search, which then only filters: a letter typed does not sort
    // every person anew.
    m_sorted = new Orvel::PersonsSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_persons);
    m_sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_sorted->sort(0);
    m_search = new PersonSearchModel(this);
    m_search->setAvatarSize(QSize(s_avatarSize, s_avatarSize));
    m_search->setSourceModel(m_sorted);
    m_browserPage = createBrowserPage();
    m_pages->addWidget(m_browserPage);

    connect(m_persons, &PersonsModel::modelInitialized, this, [this](bool success) {
        if (!success) {
            statusBar()->showMessage(tr("A data source could not list all its contacts."), s_messageTimeoutMs);
        }
        scheduleRefresh();
    });
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(m_persons), static_cast<QAbstractItemModel *>(m_search)}) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &BrowserWindow::scheduleRefresh);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &BrowserWindow::scheduleRefresh);
        connect(model, &QAbstractItemModel::modelReset, this, &BrowserWindow::scheduleRefresh);
    }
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
    auto *const listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_searchField);
    listLayout->addWidget(m_personList);

    m_panel = new PersonPanel(m_persons, splitter);
    splitter->addWidget(listSide);
    splitter->addWidget(m_panel);
    splitter->setSizes({s_listWidth, s_listWidth * 2});

    connect(m_searchField, &QLineEdit::textChanged, m_search, &PersonSearchModel::setSearchText);
    connect(m_personList->selectionModel(), &QItemSelectionModel::currentChanged, this, &BrowserWindow::scheduleRefresh);
    connect(m_personList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &BrowserWindow::updateMergeAction);
    connect(m_panel, &PersonPanel::failed, this, [this](const QString &message) {
        statusBar()->showMessage(message, s_messageTimeoutMs);
    });
    return splitter;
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
    m_refreshPending = false;
    updatePage();
    updateCounts();
    followCurrentPerson();
    if (!m_settled && (m_persons->isInitialized() || !m_hasSources)) {
        m_settled = true;
        Q_EMIT settled();
    }
}

void BrowserWindow::updatePage()
{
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
    m_duplicatesAction->setEnabled(m_pages->currentWidget() == m_browserPage);
}

void BrowserWindow::updateCounts()
{
    const int persons = m_persons->rowCount();
    int contacts = 0;
    for (int row = 0; row < persons; ++row) {
        contacts += m_persons->rowCount(m_persons->index(row, 0));
    }
    const QString contactsText = contacts == 1 ? tr("1 contact") : tr("%1 contacts").arg(contacts);
    const QString personsText = persons == 1 ? tr("1 person") : tr("%1 persons").arg(persons);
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
    m_panel->setPersonUri(m_personList->currentIndex().data(PersonsModel::PersonUriRole).toString());
}

void BrowserWindow::updateMergeAction()
{
    m_mergeAction->setEnabled(m_personList->selectionModel()->selectedRows().size() >= 2);
}

void BrowserWindow::mergeSelected()
{
    QStringList uris;
    const QModelIndexList selected = m_personList->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected) {
        uris.append(index.data(PersonsModel::PersonUriRole).toString());
    }
    const QString personUri = Orvel::mergeContacts(uris);
    if (personUri.isEmpty()) {
        const PersonManager *const manager = PersonManager::instance();
        statusBar()->showMessage(storeFailureText(manager, manager->lastFailure()), s_messageTimeoutMs);
        return;
    }
    // The models have taken the merge in when it returns.
    selectPerson(personUri);
}

void BrowserWindow::selectPerson(const QString &personUri)
{
    const QModelIndex row = m_search->mapFromSource(m_sorted->mapFromSource(m_persons->indexForPersonUri(personUri)));
    if (row.isValid()) {
        m_personList->setCurrentIndex(row);
        m_personList->scrollTo(row);
    }
}

Orvel::MergeDialog *BrowserWindow::findDuplicates()
{
    auto *const dialog = new Orvel::MergeDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPersonsModel(m_persons);
    dialog->open();
    return dialog;
}
