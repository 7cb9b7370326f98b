// SPDX-License-Identifier: LGPL-2.1-or-later
// The CardDAV source against a real server: discovery, syncs, the offline cache, edits and TLS.
#include "carddavaccountsource.h"
#include "carddavcache.h"
#include "carddavcontactsmonitor.h"
#include "carddavdatasource.h"
#include "carddavdiscovery.h"
#include "radicaleserver.h"

#include "personpicture.h"
#include <LumoPeopleBackend/abstracteditablecontact.h>
#include <LumoPeopleBackend/sourcedescription.h>
#include <LumoPeopleBackend/sourcesynchronization.h>
#include <LumoPeopleBackend/synchronizablesource.h>

#include <QBuffer>
#include <QImage>

#include <QDir>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace
{
// In milliseconds and counted per wait, not per test. QSignalSpy::wait() returns as soon as its
// signal arrives, so the full minute is spent only when a signal fails to come.
constexpr int SyncTimeout = 60 * 1000;
// The name appears in several places that have to agree: the host of the contact URIs, the name of
// the account file in dataSource(), and the literal "test/" folder in the cache paths the tests
// check.
const QString AccountName = QStringLiteral("test");

// The smallest card the tests need, with the CRLF line ends vCard asks for. Both arguments go in
// unescaped, so a name with a comma, semicolon or line break would have to be escaped by the
// caller.
QByteArray card(const QByteArray &uid, const QByteArray &name)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nEND:VCARD\r\n";
}

QString uri(const QString &path)
{
    return QStringLiteral("carddav://") + AccountName + path;
}

// What each sync reported, "added/changed/removed error".
using Reports = QStringList;

// One string per sync lets a failed comparison show counts and error together. A sync without
// error keeps the space at its end, as in "3/0/0 ", so expected values should be built with this
// function too. The error is filled in last, so a percent sign in it is not taken for a
// placeholder.
QString report(int added, int changed, int removed, const QString &error)
{
    return QStringLiteral("%1/%2/%3 %4").arg(added).arg(changed).arg(removed).arg(error);
}

// Serves the synchronized() signal of an account source and that of a single address book alike,
// as both carry the counts first and the error second.
Reports reports(const QSignalSpy &synchronized)
{
    Reports result;
    for (const QList<QVariant> &signal : synchronized) {
        const auto changes = signal.at(0).value<CardDavAddressBook::Changes>();
        result.append(report(changes.added, changes.changed, changes.removed, signal.at(1).toString()));
    }
    return result;
}

// The same from the data source's accountSynchronized(), of the one account.
Reports accountReports(const QSignalSpy &synchronized)
{
    Reports result;
    for (const QList<QVariant> &signal : synchronized) {
        // A signal of another account leaves its name in the list in place of the counts, so the
        // comparison fails and shows which account it was.
        result.append(signal.at(0).toString() == AccountName
                          ? report(signal.at(1).toInt(), signal.at(2).toInt(), signal.at(3).toInt(), signal.at(4).toString())
                          : signal.at(0).toString());
    }
    return result;
}

// The map is ordered by URI, so the names are sorted again to let the expected lists be written
// alphabetically. Two contacts of the same name give two entries.
QStringList names(const QMap<QString, Orvel::AbstractContact::Ptr> &contacts)
{
    QStringList result;
    for (const auto &contact : contacts) {
        result.append(contact->customProperty(Orvel::AbstractContact::NameProperty).toString());
    }
    result.sort();
    return result;
}

// Counts the warnings of the source, to see that a failure streak logs once.
int s_warnings = 0;
// Filled by initTestCase() with the handler that was installed before. countWarnings() calls it
// without a check for null.
QtMessageHandler s_previousHandler = nullptr;
// Passes each message on after counting, so the test log stays complete. Messages of other
// categories or other levels leave the counter alone.
void countWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "lumo.people.carddav") == 0) {
        ++s_warnings;
    }
    s_previousHandler(type, context, message);
}
}

// QtTest runs init() and cleanup() around each test function, and around each row of a _data
// function, so no test sees the server or cache of the one before. Sources are locals of the tests
// and are gone before cleanup() takes the server and the cache away.
class CardDavSourceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstSyncFindsEveryAddressBookFromTheBareHost();
    void serverChangesArriveWithTheNextSync();
    void syncsAskedForDuringOneRunOnceAfterIt_data();
    void syncsAskedForDuringOneRunOnceAfterIt();
    void dataSourceFinishesWithTheSyncAskedFor();
    void noCardIsWrittenOnceTheSourceIsGone();
    void accountSyncLeavesOutTheSyncOfAnEdit_data();
    void accountSyncLeavesOutTheSyncOfAnEdit();
    void failedAccountSyncEndsTheSyncOfABook_data();
    void failedAccountSyncEndsTheSyncOfABook();
    void startsOfflineFromTheCache();
    void wrongPasswordKeepsTheCache();
    void droppedSyncTokenFallsBackToAFullListing();
    void editsReachTheServerAndConflictsAreRefused();
    void newCardKeepsTheUidGiven();
    void serverCardsNeverNameLocalPictures_data();
    void serverCardsNeverNameLocalPictures();
    void tlsNeedsTheAccountsCertificate();
    void synchronizeReportsEveryAccountAndWhyOneFailed();
    void oneShotSourceSyncsOnlyAccountsWithoutCache_data();
    void oneShotSourceSyncsOnlyAccountsWithoutCache();
    void sourceDescribesItself();

private:
    /** Writes the account file of @p name with @p password into @p folder, readable by others when @p shared. */
    bool writeAccount(const QString &folder, const QString &name, const QString &password, bool shared = false) const;
    /** A data source of the accounts in @p folder, made with @p args. */
    static std::unique_ptr<CardDavDataSource> dataSourceOf(const QString &folder, const QVariantList &args = {});

    // Builds the account in memory, without an account file. Tests change single fields of the
    // result, such as the password command or the certificate, before they hand it to source().
    CardDavAccount account(const QUrl &url, const QString &password = RadicaleServer::Password) const;
    // Sources made in the same test share one cache folder, so a second one for the same account
    // name starts with what the first one stored.
    std::unique_ptr<CardDavAccountSource> source(const CardDavAccount &account);
    /** Synchronises @p source; the error it ended with. */
    QString synchronize(CardDavAccountSource *source);
    /** The data source of one account of the server, its cache the empty one of the test mode; null when not made. */
    std::unique_ptr<CardDavDataSource> dataSource() const;
    /** The files in the data source's cache. */
    static QStringList cacheFiles();

    // Started anew by init(), so its URL is to be asked for inside a test and not kept between
    // tests.
    std::unique_ptr<RadicaleServer> m_server;
    // Used by the sources that source() makes. The data sources keep their files below
    // CardDavCache::root() instead.
    std::unique_ptr<QTemporaryDir> m_cache;
};

void CardDavSourceTest::initTestCase()
{
    // Has to come before anything asks for the cache root: cleanup() deletes that folder with all
    // its content, and the test mode keeps it apart from the real cache of whoever runs the tests.
    QStandardPaths::setTestModeEnabled(true);
    // QSignalSpy can record arguments only of types the meta type system knows, and the tests read
    // contacts and change counts back out of the spies.
    qRegisterMetaType<Orvel::AbstractContact::Ptr>();
    qRegisterMetaType<CardDavAddressBook::Changes>();
    s_previousHandler = qInstallMessageHandler(countWarnings);
}

void CardDavSourceTest::init()
{
    m_cache.reset(new QTemporaryDir);
    QVERIFY(m_cache->isValid());
    m_server.reset(new RadicaleServer);
    // The transport follows from the name of the test: one that starts with "tls" gets an HTTPS
    // server, the others plain HTTP. Renaming such a test can therefore change what it runs
    // against.
    const bool https = QByteArray(QTest::currentTestFunction()).startsWith("tls");
    QVERIFY2(m_server->start(https ? RadicaleServer::Transport::Https : RadicaleServer::Transport::Http),
             qPrintable(m_server->error()));
    QVERIFY(m_server->createAddressBook(QStringLiteral("/ann/work/"), QStringLiteral("Work")));
    QVERIFY(m_server->createAddressBook(QStringLiteral("/ann/home/"), QStringLiteral("Home")));
    // The three cards are what the counts in the tests rest on: two in the work book and one in
    // the home book make a first sync report "3/0/0 ". Another card here would change the expected
    // values of nearly the whole class.
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a1.vcf"), card("a1", "Ann Work")));
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a2.vcf"), card("a2", "Bob Work")));
    QVERIFY(m_server->putCard(QStringLiteral("/ann/home/h1.vcf"), card("h1", "Carl Home")));
    // Reset after the server is filled, so a test counts from zero whatever the test before it
    // logged.
    s_warnings = 0;
}

// Also runs after a failed test, since a failed QVERIFY merely returns from the test function.
void CardDavSourceTest::cleanup()
{
    m_server.reset();
    m_cache.reset();
    // Succeeds as well when the folder does not exist, which is the case after tests that made no
    // data source.
    QVERIFY(QDir(CardDavCache::root()).removeRecursively());
}

CardDavAccount CardDavSourceTest::account(const QUrl &url, const QString &password) const
{
    CardDavAccount account;
    account.name = AccountName;
    account.file = QStringLiteral("test.conf");
    account.url = url;
    account.user = RadicaleServer::User;
    account.password = password;
    return account;
}

// The folder is passed with its slash at the end; the account's files then lie below it in a
// folder named after the account, such as "test/ann%2Fwork/a1.vcf".
std::unique_ptr<CardDavAccountSource> CardDavSourceTest::source(const CardDavAccount &account)
{
    return std::make_unique<CardDavAccountSource>(account, m_cache->path() + QLatin1Char('/'));
}

// Relies on the sync ending from the event loop. wait() counts only signals that arrive while it
// waits, so a sync that ended inside synchronize() itself would be reported as one without an end.
QString CardDavSourceTest::synchronize(CardDavAccountSource *source)
{
    QSignalSpy synchronized(source, &CardDavAccountSource::synchronized);
    source->synchronize();
    if (!synchronized.wait(SyncTimeout)) {
        return QStringLiteral("no end of the sync");
    }
    // The second argument is the error, empty after a success. The spy is new with each call, so
    // its first signal belongs to the sync started here, unless another was still running.
    return synchronized.constFirst().at(1).toString();
}

std::unique_ptr<CardDavDataSource> CardDavSourceTest::dataSource() const
{
    // An accounts folder of its own, read once by the source.
    const QTemporaryDir accounts;
    QFile file(accounts.filePath(AccountName + QStringLiteral(".conf")));
    // The permissions are narrowed before the password is written, and they matter to the source
    // as well: it refuses an account file that others can read. The cache is emptied here so that
    // the source starts as one that never synchronised.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || !QDir(CardDavCache::root()).removeRecursively()) {
        return nullptr;
    }
    file.write("[General]\nurl=" + m_server->url().toEncoded() + "\nuser=" + RadicaleServer::User.toUtf8()
               + "\npassword=" + RadicaleServer::Password.toUtf8() + "\n");
    // Writes out what is still buffered; the source opens the file by its name and would otherwise
    // find it empty.
    file.close();
    const QByteArray configured = qgetenv(CardDavAccount::FolderVariable.data());
    qputenv(CardDavAccount::FolderVariable.data(), accounts.path().toUtf8());
    auto source = std::make_unique<CardDavDataSource>(nullptr, QVariantList());
    // This call makes the source read the folder, so it has to come before the variable is put
    // back and before the temporary folder is deleted on return. An account that was refused
    // leaves the list short and the result null.
    const bool loaded = source->accounts().size() == 1;
    qputenv(CardDavAccount::FolderVariable.data(), configured);
    return loaded ? std::move(source) : nullptr;
}

// The result is true only if the file was opened, the whole text was written and the permissions
// were set. Reading by others alone is enough to make the source refuse the file when it is
// shared.
bool CardDavSourceTest::writeAccount(const QString &folder, const QString &name, const QString &password, bool shared) const
{
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".conf"));
    const QByteArray text = "[General]\nurl=" + m_server->url().toEncoded() + "\nuser=" + RadicaleServer::User.toUtf8()
        + "\npassword=" + password.toUtf8() + "\n";
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | (shared ? QFile::ReadOther : QFile::Permissions());
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.setPermissions(permissions);
}

// Unlike dataSource(), this neither empties the cache nor demands that an account was loaded, so
// it also serves an empty folder, refused files and a second source on an existing cache. The
// folder stays with the caller.
std::unique_ptr<CardDavDataSource> CardDavSourceTest::dataSourceOf(const QString &folder, const QVariantList &args)
{
    const QByteArray configured = qgetenv(CardDavAccount::FolderVariable.data());
    qputenv(CardDavAccount::FolderVariable.data(), folder.toUtf8());
    auto source = std::make_unique<CardDavDataSource>(nullptr, args);
    // The accounts are read on first use.
    source->accounts();
    qputenv(CardDavAccount::FolderVariable.data(), configured);
    return source;
}

QStringList CardDavSourceTest::cacheFiles()
{
    QStringList files;
    // Hidden files are included because the state of a book is kept in one, ".carddav-state.json".
    // A cache that does not exist gives an empty list.
    QDirIterator it(CardDavCache::root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(it.next());
    }
    // The iterator's order depends on the file system; sorted lists can be compared before and
    // after.
    files.sort();
    return files;
}

void CardDavSourceTest::firstSyncFindsEveryAddressBookFromTheBareHost()
{
    auto accountSource = source(account(m_server->url()));
    // Nothing is cached yet, so load() has no contacts to offer and says so.
    QVERIFY(!accountSource->load());
    // Made before the sync, with nothing loaded, so the monitor has to hold back
    // initialFetchComplete until the sync has brought the contacts. It must then come once and
    // with success.
    CardDavContactsMonitor monitor({accountSource.get()});
    QSignalSpy complete(&monitor, &Orvel::AllContactsMonitor::initialFetchComplete);
    QSignalSpy added(&monitor, &Orvel::AllContactsMonitor::contactAdded);
    QCOMPARE(synchronize(accountSource.get()), QString());
    QCOMPARE(complete.size(), 1);
    QCOMPARE(complete.constFirst().at(0).toBool(), true);
    QCOMPARE(added.size(), 3);
    const QMap<QString, Orvel::AbstractContact::Ptr> contacts = monitor.contacts();
    // A QMap gives its keys in order, which puts the home book before the work book whichever of
    // them was fetched first.
    QCOMPARE(contacts.keys(), (QStringList{uri(QStringLiteral("/ann/home/h1.vcf")), uri(QStringLiteral("/ann/work/a1.vcf")),
                                           uri(QStringLiteral("/ann/work/a2.vcf"))}));
    QCOMPARE(names(contacts), (QStringList{QStringLiteral("Ann Work"), QStringLiteral("Bob Work"), QStringLiteral("Carl Home")}));
    // Each book is a vdir of its own.
    QVERIFY(QFile::exists(m_cache->filePath(QStringLiteral("test/ann%2Fwork/a1.vcf"))));
    QVERIFY(QFile::exists(m_cache->filePath(QStringLiteral("test/ann%2Fhome/h1.vcf"))));
    // Its files, the state naming the server and the cards too, are the user's alone.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QDirIterator files(m_cache->filePath(QStringLiteral("test/ann%2Fwork")), QDir::Files | QDir::Hidden);
    // Hides the names() helper for the rest of this function, so calls of the helper have to stay
    // above it.
    QStringList names;
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        names.append(file.fileName());
        QVERIFY2(!(file.permissions() & others), qPrintable(file.fileName()));
    }
    names.sort();
    // The complete list also shows that no temporary file was left behind. The state file sorts
    // first because a dot comes before the letters.
    QCOMPARE(names, (QStringList{QStringLiteral(".carddav-state.json"), QStringLiteral("a1.vcf"), QStringLiteral("a2.vcf")}));
}

// After a first sync as the starting point, one card is changed, one added and one deleted, spread
// over both books, and the next sync has to announce each of them once with the right URI.
void CardDavSourceTest::serverChangesArriveWithTheNextSync()
{
    auto accountSource = source(account(m_server->url()));
    QCOMPARE(synchronize(accountSource.get()), QString());
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a1.vcf"), card("a1", "Ann Changed")));
    QVERIFY(m_server->putCard(QStringLiteral("/ann/home/h2.vcf"), card("h2", "Dora Home")));
    // curl() gives the HTTP status of the answer; the test goes on only when the server has really
    // deleted the card.
    QCOMPARE(m_server->curl("DELETE", QStringLiteral("/ann/work/a2.vcf")), 200);

    // The spies are made after the first sync, so its three added contacts are not counted.
    QSignalSpy added(accountSource.get(), &CardDavAccountSource::contactAdded);
    QSignalSpy changed(accountSource.get(), &CardDavAccountSource::contactChanged);
    QSignalSpy removed(accountSource.get(), &CardDavAccountSource::contactRemoved);
    QCOMPARE(synchronize(accountSource.get()), QString());
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.constFirst().at(0).toString(), uri(QStringLiteral("/ann/home/h2.vcf")));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.constFirst().at(0).toString(), uri(QStringLiteral("/ann/work/a1.vcf")));
    // The signal hands over the new contact, so a listener need not ask the source for it again.
    QCOMPARE(changed.constFirst().at(1).value<Orvel::AbstractContact::Ptr>()->customProperty(
                 Orvel::AbstractContact::NameProperty).toString(),
             QStringLiteral("Ann Changed"));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.constFirst().at(0).toString(), uri(QStringLiteral("/ann/work/a2.vcf")));
    QVERIFY(!QFile::exists(m_cache->filePath(QStringLiteral("test/ann%2Fwork/a2.vcf"))));

    // Nothing changed since: nothing announced.
    QCOMPARE(synchronize(accountSource.get()), QString());
    // The spies still hold the three signals from above, one of each kind. A further signal would
    // make the sum four.
    QCOMPARE(added.size() + changed.size() + removed.size(), 3);
}

void CardDavSourceTest::syncsAskedForDuringOneRunOnceAfterIt_data()
{
    QTest::addColumn<bool>("whileContactsArrive");
    // Here the second call follows the first directly, before the event loop has run; in the other
    // row both calls come from a slot in the middle of the sync.
    QTest::newRow("asked again at once") << false;
    QTest::newRow("asked twice while contacts arrive") << true;
}

// However often a sync is asked for while one runs, a single further one follows. The reports show
// it: three cards first, then the card put in between, then the deletion the last request finds.
void CardDavSourceTest::syncsAskedForDuringOneRunOnceAfterIt()
{
    QFETCH(bool, whileContactsArrive);

    auto accountSource = source(account(m_server->url()));
    QSignalSpy synchronized(accountSource.get(), &CardDavAccountSource::synchronized);
    // The server changes once the first sync has ended, before the one asked for during it.
    connect(accountSource.get(), &CardDavAccountSource::synchronized, this, [this, &synchronized] {
        // The spy was connected before this slot, so it already holds the signal being handled,
        // and a size of one means the first sync. The card is on the server before the slot
        // returns, in time for the sync that follows.
        if (synchronized.size() == 1) {
            QVERIFY(m_server->putCard(QStringLiteral("/ann/home/h2.vcf"), card("h2", "Dora Home")));
        }
    });
    // Limits the slot to two requests. Three contacts arrive in the first sync, so both fall into
    // it; without the limit the card found by the second sync would ask for yet another one.
    int asked = 0;
    connect(accountSource.get(), &CardDavAccountSource::contactAdded, this, [&] {
        if (whileContactsArrive && asked < 2) {
            ++asked;
            accountSource->synchronize();
        }
    });
    accountSource->synchronize();
    if (!whileContactsArrive) {
        accountSource->synchronize();
    }
    // The loop tests the count before it waits, because two syncs may end during one wait, and
    // another wait would then run into the timeout.
    while (synchronized.size() < 2) {
        QVERIFY(synchronized.wait(SyncTimeout));
    }
    // A sync asked for afterwards is one of its own: no third one was left over.
    QCOMPARE(m_server->curl("DELETE", QStringLiteral("/ann/work/a2.vcf")), 200);
    accountSource->synchronize();
    while (synchronized.size() < 3) {
        QVERIFY(synchronized.wait(SyncTimeout));
    }
    QCOMPARE(reports(synchronized), (Reports{report(3, 0, 0, QString()), report(1, 0, 0, QString()), report(0, 0, 1, QString())}));
    QCOMPARE(names(accountSource->contacts()), (QStringList{QStringLiteral("Ann Work"), QStringLiteral("Carl Home"), QStringLiteral("Dora Home")}));
}

// The same joining of requests seen from the data source: two calls give two reports of the
// account but one synchronizationFinished(), which has to wait for the second of them.
void CardDavSourceTest::dataSourceFinishesWithTheSyncAskedFor()
{
    const std::unique_ptr<CardDavDataSource> dataSource = this->dataSource();
    QVERIFY(dataSource);
    CardDavDataSource &source = *dataSource;
    QSignalSpy synchronized(&source, &CardDavDataSource::accountSynchronized);
    QSignalSpy finished(&source, &CardDavDataSource::synchronizationFinished);
    connect(&source, &CardDavDataSource::accountSynchronized, this, [this, &synchronized] {
        if (synchronized.size() == 1) {
            QVERIFY(m_server->putCard(QStringLiteral("/ann/home/h2.vcf"), card("h2", "Dora Home")));
        }
    });
    source.synchronize();
    source.synchronize();
    QVERIFY(finished.wait(SyncTimeout));
    // Compared right after the first finish, so a finish that came after the first report already
    // would leave the list one entry short.
    QCOMPARE(accountReports(synchronized), (Reports{report(3, 0, 0, QString()), report(1, 0, 0, QString())}));

    QCOMPARE(m_server->curl("DELETE", QStringLiteral("/ann/work/a2.vcf")), 200);
    source.synchronize();
    QVERIFY(finished.wait(SyncTimeout));
    // The two calls at the start gave one finish, this last one the second.
    QCOMPARE(finished.size(), 2);
    QCOMPARE(accountReports(synchronized), (Reports{report(3, 0, 0, QString()), report(1, 0, 0, QString()), report(0, 0, 1, QString())}));
}

// Deletes the data source while fetched cards are still being worked on. Afterwards the cache must
// not change any more, not even when work queued in Qt's global pool finally gets to run.
void CardDavSourceTest::noCardIsWrittenOnceTheSourceIsGone()
{
    // Batches enough to queue behind one another, written straight into the server's storage.
    const QString work = m_server->storageFolder() + QStringLiteral("/collection-root/ann/work/");
    // Four times the batch size, beside the two cards of init(), so the cards of the work book
    // need more than four multiget requests and several are still outstanding when the source is
    // deleted.
    for (int number = 0; number < 4 * CardDavAddressBook::BatchSize; ++number) {
        QFile file(work + QStringLiteral("g%1.vcf").arg(number));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(card("g" + QByteArray::number(number), "Generated " + QByteArray::number(number)));
    }
    // Qt's global pool is kept busy: work queued there could not start before the source is gone.
    QThreadPool *const global = QThreadPool::globalInstance();
    const int busy = global->maxThreadCount();
    QSemaphore started;
    QSemaphore released;
    for (int thread = 0; thread < busy; ++thread) {
        global->start([&started, &released] {
            // Tells that the task has taken its thread; it then sleeps until the test releases it.
            started.release();
            released.acquire();
        });
    }
    // Waits for the tasks to end after waking them, because they use the two semaphores on this
    // function's stack.
    const auto releaseGlobalPool = [global, busy, &released] {
        released.release(busy);
        global->waitForDone();
    };
    // Covers the early returns of QVERIFY. It is declared after the semaphores and before the data
    // source, so on such a return the source goes first, then the pool is released, and the
    // semaphores go last.
    auto releaseOnFailure = qScopeGuard(releaseGlobalPool);
    // Returns once each of the tasks runs, so from here on no thread of the global pool is free.
    started.acquire(busy);

    std::unique_ptr<CardDavDataSource> dataSource = this->dataSource();
    QVERIFY(dataSource);
    dataSource->synchronize();
    auto *network = dataSource->findChild<QNetworkAccessManager *>();
    QVERIFY(network);
    // The work book's sync-collection answer, then its first multiget answer, whose cards
    // are read and written on a worker.
    int workAnswers = 0;
    connect(network, &QNetworkAccessManager::finished, this, [&workAnswers](QNetworkReply *reply) {
        // Adds one when the comparison is true. Answers for discovery or for the home book have
        // other paths and do not count.
        workAnswers += reply->url().path() == QLatin1String("/ann/work/");
    });
    QSignalSpy answered(network, &QNetworkAccessManager::finished);
    while (workAnswers < 2) {
        QVERIFY(answered.wait(SyncTimeout));
    }
    dataSource.reset();
    // Taken while the global pool is still blocked. Anything the source had left there runs after
    // the release below and would show as a difference between the two lists.
    const QStringList left = cacheFiles();
    // The pool is released by hand in the next step, so the guard must not do it a second time on
    // return.
    releaseOnFailure.dismiss();
    releaseGlobalPool();
    QCOMPARE(cacheFiles(), left);
}

void CardDavSourceTest::accountSyncLeavesOutTheSyncOfAnEdit_data()
{
    QTest::addColumn<bool>("editSyncOutlastsDiscovery");
    QTest::newRow("edit's sync ends while the books are found") << false;
    QTest::newRow("edit's sync still runs when the books are synchronised") << true;
}

// An edit synchronises its book by itself, and the account is asked to synchronise from within
// that. The account's report must count the card added on the server, 1/0/0, and not the edited
// one, whichever of the two syncs is done first.
void CardDavSourceTest::accountSyncLeavesOutTheSyncOfAnEdit()
{
    QFETCH(bool, editSyncOutlastsDiscovery);

    auto accountSource = source(account(m_server->url()));
    QCOMPARE(synchronize(accountSource.get()), QString());
    QSignalSpy synchronized(accountSource.get(), &CardDavAccountSource::synchronized);
    // The edit's own sync is under way when the account is asked to sync, after a change
    // on the server that only the account's sync can see.
    bool asked = false;
    connect(accountSource.get(), &CardDavAccountSource::contactChanged, this, [&] {
        if (asked) {
            return;
        }
        // Set before the nested wait below, which runs the event loop and could bring another
        // contactChanged into this slot.
        asked = true;
        QVERIFY(m_server->putCard(QStringLiteral("/ann/home/h2.vcf"), card("h2", "Dora Home")));
        accountSource->synchronize();
        if (editSyncOutlastsDiscovery) {
            // Waiting inside the slot holds the edit's sync at the point where it announced the
            // change, while discovery runs on in the nested event loop. The books are thus found
            // before that sync can end.
            QSignalSpy discovered(accountSource->findChild<CardDavDiscovery *>(), &CardDavDiscovery::finished);
            QVERIFY(discovered.wait(SyncTimeout));
        }
    });
    const Orvel::AbstractContact::Ptr carl = accountSource->contacts().value(uri(QStringLiteral("/ann/home/h1.vcf")));
    auto *editable = dynamic_cast<Orvel::AbstractEditableContact *>(carl.data());
    QVERIFY(editable);
    // True means that the edit was accepted for sending. Its result comes later, from the event
    // loop.
    QVERIFY(editable->setCustomProperty(Orvel::AbstractContact::NameProperty, QStringLiteral("Carl Edited")));
    QVERIFY(synchronized.wait(SyncTimeout));
    // A single report also shows that the edit's own sync does not count as a sync of the account.
    QCOMPARE(reports(synchronized), Reports{report(1, 0, 0, QString())});
    QCOMPARE(names(accountSource->contacts()), (QStringList{QStringLiteral("Ann Work"), QStringLiteral("Bob Work"),
                                                            QStringLiteral("Carl Edited"), QStringLiteral("Dora Home")}));
}

void CardDavSourceTest::failedAccountSyncEndsTheSyncOfABook_data()
{
    QTest::addColumn<bool>("askedAgain");
    QTest::addColumn<Reports>("bookReports");
    QTest::addColumn<QString>("accountReport");
    // Has to match the error text of the address book word for word, since whole reports are
    // compared.
    const QString noConnection = QStringLiteral("no connection");
    // A sync asked for during the one cut off runs with the next connection and sees the change.
    QTest::newRow("one sync of the book")
        << false << Reports{report(0, 0, 0, noConnection), report(0, 1, 0, QString())} << report(0, 1, 0, QString());
    // The second request outlives the lost connection and runs first on the next one. It takes the
    // change, 0/1/0, which leaves 0/0/0 for the sync of the account after it.
    QTest::newRow("a sync asked for during it")
        << true << Reports{report(0, 0, 0, noConnection), report(0, 1, 0, QString()), report(0, 0, 0, QString())}
        << report(0, 0, 0, QString());
}

// A sync of a book that runs while the account's own fails must end with an error and not stay
// under way for good; a later sync with the right password then has to work.
void CardDavSourceTest::failedAccountSyncEndsTheSyncOfABook()
{
    QFETCH(bool, askedAgain);
    QFETCH(Reports, bookReports);
    QFETCH(QString, accountReport);

    {
        // Fills the cache and is destroyed at the end of the block, before the next source opens
        // the same folder.
        auto first = source(account(m_server->url()));
        QCOMPARE(synchronize(first.get()), QString());
    }
    // The password command gives a wrong password first, then the right one.
    QTemporaryFile password;
    QVERIFY(password.open());
    password.write("wrong\n");
    // The password is read by another process, which sees only what has left this one's buffer.
    password.flush();
    CardDavAccount changing = account(m_server->url(), QString());
    changing.passwordCommand = QStringList{QStringLiteral("cat"), password.fileName()};
    auto accountSource = source(changing);
    // Loading brings the books back from the cache, so the work book can be found below before
    // there is any connection to the server.
    QVERIFY(accountSource->load());
    CardDavAddressBook *work = nullptr;
    for (CardDavAddressBook *book : accountSource->findChildren<CardDavAddressBook *>()) {
        if (book->url().path() == QLatin1String("/ann/work/")) {
            work = book;
        }
    }
    QVERIFY(work);
    QSignalSpy workSynchronized(work, &CardDavAddressBook::synchronized);

    // The book starts a sync of its own (as after an edit) just before the refused
    // password ends the account's sync, which drops the connection.
    QSignalSpy synchronized(accountSource.get(), &CardDavAccountSource::synchronized);
    bool started = false;
    const auto startBookSync = [&](QNetworkReply *reply) {
        // Reacts to the first refused answer alone. Later answers, those of the sync with the
        // right password included, must not start the book again.
        if (started || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 401) {
            return;
        }
        started = true;
        work->synchronize();
        if (askedAgain) {
            work->synchronize();
        }
    };
    accountSource->synchronize();
    auto *passwordCommand = accountSource->findChild<QProcess *>();
    QVERIFY(passwordCommand);
    // The network manager is looked up when the command has ended and is expected to exist by
    // then. Connecting at that moment comes before its first answer, so the 401 is not missed.
    connect(passwordCommand, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, [&] {
        auto *network = accountSource->findChild<QNetworkAccessManager *>();
        QVERIFY(network);
        connect(network, &QNetworkAccessManager::finished, this, startBookSync);
    });
    QVERIFY(synchronized.wait(SyncTimeout));
    QVERIFY(started);
    QVERIFY(synchronized.constFirst().at(1).toString().contains(QLatin1String("user name or password")));
    // Until now the book may have reported just the sync that was cut off. A pending request must
    // wait for the next connection rather than fail as well.
    QCOMPARE(reports(workSynchronized), Reports{bookReports.constFirst()});
    QVERIFY(!work->isSynchronizing());

    // With the right password the next sync runs, and so does the one the book was asked for.
    QVERIFY(password.resize(0));
    QVERIFY(password.seek(0));
    password.write(RadicaleServer::Password.toUtf8() + "\n");
    password.flush();
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a1.vcf"), card("a1", "Ann Changed")));
    QCOMPARE(synchronize(accountSource.get()), QString());
    // The last report, as the spy still holds the refused sync in front of it.
    QCOMPARE(reports(synchronized).constLast(), accountReport);
    QCOMPARE(reports(workSynchronized), bookReports);
    QCOMPARE(names(accountSource->contacts()), (QStringList{QStringLiteral("Ann Changed"), QStringLiteral("Bob Work"),
                                                            QStringLiteral("Carl Home")}));
}

void CardDavSourceTest::startsOfflineFromTheCache()
{
    {
        auto first = source(account(m_server->url()));
        QCOMPARE(synchronize(first.get()), QString());
    }
    // The server is stopped before the second source is made, so whatever that one shows can come
    // from the cache alone.
    m_server->stop();
    auto offline = source(account(m_server->url()));
    QVERIFY(offline->load());
    CardDavContactsMonitor monitor({offline.get()});
    QSignalSpy complete(&monitor, &Orvel::AllContactsMonitor::initialFetchComplete);
    // No sync has been started: the cached contacts are enough for the monitor to report a
    // complete first fetch, and it does so from the event loop, after the spy is in place.
    QVERIFY(complete.wait());
    QCOMPARE(complete.constFirst().at(0).toBool(), true);
    QCOMPARE(names(monitor.contacts()), (QStringList{QStringLiteral("Ann Work"), QStringLiteral("Bob Work"), QStringLiteral("Carl Home")}));

    QSignalSpy removed(offline.get(), &CardDavAccountSource::contactRemoved);
    // Both syncs fail, but the second continues the same streak of failures and adds no warning.
    // The cached contacts stay, since a server out of reach says nothing about deleted cards.
    QVERIFY(!synchronize(offline.get()).isEmpty());
    QVERIFY(!synchronize(offline.get()).isEmpty());
    QCOMPARE(s_warnings, 1);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(monitor.contacts().size(), 3);
}

void CardDavSourceTest::wrongPasswordKeepsTheCache()
{
    {
        auto first = source(account(m_server->url()));
        QCOMPARE(synchronize(first.get()), QString());
    }
    auto wrong = source(account(m_server->url(), QStringLiteral("wrong")));
    QVERIFY(wrong->load());
    QSignalSpy removed(wrong.get(), &CardDavAccountSource::contactRemoved);
    const QString error = synchronize(wrong.get());
    QVERIFY2(error.contains(QLatin1String("user name or password")), qPrintable(error));
    // The password of this account is the word "wrong" itself, so this shows that the message does
    // not give the password away.
    QVERIFY(!error.contains(QLatin1String("wrong")));
    QCOMPARE(removed.size(), 0);
    // A refused login must be told apart from an empty server: contacts and cache files stay as
    // they were.
    QCOMPARE(wrong->contacts().size(), 3);
    QVERIFY(QFile::exists(m_cache->filePath(QStringLiteral("test/ann%2Fwork/a1.vcf"))));
}

void CardDavSourceTest::droppedSyncTokenFallsBackToAFullListing()
{
    auto accountSource = source(account(m_server->url()));
    QCOMPARE(synchronize(accountSource.get()), QString());
    // The server forgets every token it gave out.
    QVERIFY(QDir(m_server->storageFolder() + QStringLiteral("/collection-root/ann/work/.Radicale.cache/sync-token"))
                .removeRecursively());
    // One known card changes and one new card appears while a2 stays. The full listing names all
    // three, so the source has to compare it with its cache to arrive at one added, one changed
    // and none removed.
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a1.vcf"), card("a1", "Ann Again")));
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a3.vcf"), card("a3", "Eve Work")));

    QSignalSpy added(accountSource.get(), &CardDavAccountSource::contactAdded);
    QSignalSpy changed(accountSource.get(), &CardDavAccountSource::contactChanged);
    QSignalSpy removed(accountSource.get(), &CardDavAccountSource::contactRemoved);
    QCOMPARE(synchronize(accountSource.get()), QString());
    QCOMPARE(added.size(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(names(accountSource->contacts()),
             (QStringList{QStringLiteral("Ann Again"), QStringLiteral("Bob Work"), QStringLiteral("Carl Home"),
                          QStringLiteral("Eve Work")}));
}

// Follows one card through an accepted edit, a conflicting edit and its deletion, with a new card
// in between. The steps build on each other: the deletion works on the version that the refused
// edit brought in.
void CardDavSourceTest::editsReachTheServerAndConflictsAreRefused()
{
    auto accountSource = source(account(m_server->url()));
    QCOMPARE(synchronize(accountSource.get()), QString());
    QSignalSpy added(accountSource.get(), &CardDavAccountSource::contactAdded);
    QSignalSpy changed(accountSource.get(), &CardDavAccountSource::contactChanged);
    QSignalSpy removed(accountSource.get(), &CardDavAccountSource::contactRemoved);
    QSignalSpy answered(accountSource.get(), &CardDavAccountSource::changeAnswered);

    const QString bob = uri(QStringLiteral("/ann/work/a2.vcf"));
    const Orvel::AbstractContact::Ptr seen = accountSource->contacts().value(bob);
    auto *contact = dynamic_cast<Orvel::AbstractEditableContact *>(seen.data());
    QVERIFY(contact);
    // Only the sending is promised by the return value. The contact in the source changes when the
    // server has taken the edit, which is why the test waits for contactChanged.
    QVERIFY(contact->setCustomProperty(Orvel::AbstractContact::NameProperty, QStringLiteral("Bob Edited")));
    QVERIFY(changed.wait(SyncTimeout));
    QCOMPARE(changed.constLast().at(0).toString(), bob);
    QCOMPARE(accountSource->contacts().value(bob)->customProperty(Orvel::AbstractContact::NameProperty).toString(),
             QStringLiteral("Bob Edited"));

    // Someone else changes the card; an edit of the version seen before is refused.
    const Orvel::AbstractContact::Ptr edited = accountSource->contacts().value(bob);
    auto *stale = dynamic_cast<Orvel::AbstractEditableContact *>(edited.data());
    QVERIFY(stale);
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a2.vcf"), card("a2", "Bob Elsewhere")));
    // Accepted here and refused later, by the server. The source then brings in the server's
    // version, so contactChanged comes in this case too, with "Bob Elsewhere" instead of the name
    // set here.
    QVERIFY(stale->setCustomProperty(Orvel::AbstractContact::NameProperty, QStringLiteral("Bob Mine")));
    QVERIFY(changed.wait(SyncTimeout));
    QCOMPARE(accountSource->contacts().value(bob)->customProperty(Orvel::AbstractContact::NameProperty).toString(),
             QStringLiteral("Bob Elsewhere"));
    QCOMPARE(s_warnings, 1);
    // The first edit was taken, the second refused, each answered once.
    QCOMPARE(answered.size(), 2);
    // An empty text stands for success, a refused change carries its reason.
    QCOMPARE(answered.at(0).at(0).toString(), QString());
    QVERIFY2(answered.at(1).at(0).toString().contains(QLatin1String("changed on the server meanwhile")),
             qPrintable(answered.at(1).at(0).toString()));

    QVERIFY(accountSource->addContact({{Orvel::AbstractContact::NameProperty, QStringLiteral("Fay New")}}));
    QVERIFY(added.wait(SyncTimeout));
    QVERIFY(names(accountSource->contacts()).contains(QStringLiteral("Fay New")));

    QVERIFY(accountSource->deleteContact(bob));
    QVERIFY(removed.wait(SyncTimeout));
    QCOMPARE(removed.constFirst().at(0).toString(), bob);
    // Asks the server itself, as contactRemoved alone would not show that the deletion got there.
    QCOMPARE(m_server->curl("GET", QStringLiteral("/ann/work/a2.vcf")), 404);
}

void CardDavSourceTest::newCardKeepsTheUidGiven()
{
    const std::unique_ptr<CardDavDataSource> dataSource = this->dataSource();
    QVERIFY(dataSource);
    QSignalSpy finished(dataSource.get(), &CardDavDataSource::synchronizationFinished);
    dataSource->synchronize();
    // The account has to know its address books before a contact can be added to one of them.
    QVERIFY(finished.wait(SyncTimeout));
    CardDavAccountSource *const account = dataSource->accounts().constFirst();
    QSignalSpy added(account, &CardDavAccountSource::contactAdded);
    QSignalSpy answered(dataSource.get(), &CardDavDataSource::changeAnswered);

    // Has colons, a slash and spaces, which do not fit well into a file name or a URL path. The
    // UID must come back unchanged however the card's resource is named.
    const QString uid = QStringLiteral("urn:uuid:Mine/1 of 2");
    QVERIFY(dataSource->addContact({{Orvel::AbstractContact::NameProperty, QStringLiteral("Fay New")}, {QStringLiteral("uid"), uid}}));
    // The two waits have a fixed order: the answer to the change comes first, the contact after
    // it. If the contact arrived during the first wait, the second one would time out, as wait()
    // counts new signals only.
    QVERIFY(answered.wait(SyncTimeout));
    QCOMPARE(answered.constFirst(), (QVariantList{AccountName, QString()}));
    QVERIFY(added.wait(SyncTimeout));
    const auto contact = added.constFirst().at(1).value<Orvel::AbstractContact::Ptr>();
    QCOMPARE(contact->customProperty(Orvel::AbstractContact::NameProperty).toString(), QStringLiteral("Fay New"));
    QCOMPARE(contact->customProperty(QStringLiteral("uid")).toString(), uid);
}

void CardDavSourceTest::serverCardsNeverNameLocalPictures_data()
{
    // The photo line is a template: the test puts the path of a real picture in place of %file and
    // its PNG data in place of %png.
    QTest::addColumn<QByteArray>("photo");
    QTest::addColumn<QVariant>("expected"); // the picture value; an image for any image
    QTest::addColumn<int>("warnings");
    QTest::newRow("file URL") << QByteArray("PHOTO;VALUE=uri:file://%file") << QVariant() << 1;
    // Differs from the row above in the capitals of the value type alone; the refusal must not
    // depend on how it is spelled.
    QTest::newRow("file URL as vCard 3 writes it") << QByteArray("PHOTO;VALUE=URI:file://%file") << QVariant() << 1;
    QTest::newRow("resource URL") << QByteArray("PHOTO;VALUE=uri:qrc:/org.vantor.orvel/pixmaps/dummy_avatar.png") << QVariant() << 1;
    // A web address is passed on as a URL without a warning, but no picture is loaded for it.
    QTest::newRow("https URL") << QByteArray("PHOTO;VALUE=uri:https://example.org/fay.png")
                               << QVariant(QUrl(QStringLiteral("https://example.org/fay.png"))) << 0;
    // The empty image stands only for the type. The test sees it and compares the size of the
    // decoded picture instead.
    QTest::newRow("inline image") << QByteArray("PHOTO;ENCODING=b;TYPE=PNG:%png") << QVariant(QImage()) << 0;
}

void CardDavSourceTest::serverCardsNeverNameLocalPictures()
{
    QFETCH(QByteArray, photo);
    QFETCH(QVariant, expected);
    QFETCH(int, warnings);

    // A real picture in a local file, which a card of the server must not make us read.
    const QTemporaryDir pictures;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString file = pictures.filePath(QStringLiteral("picture.png"));
    QVERIFY(image.save(file));
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    photo.replace("%file", file.toUtf8()).replace("%png", png.toBase64());
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/p1.vcf"),
                              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:p1\r\nFN:Fay Picture\r\n" + photo + "\r\nEND:VCARD\r\n"));

    auto accountSource = source(account(m_server->url()));
    QCOMPARE(synchronize(accountSource.get()), QString());
    const Orvel::AbstractContact::Ptr contact = accountSource->contacts().value(uri(QStringLiteral("/ann/work/p1.vcf")));
    QVERIFY(contact);
    // Warnings are counted from here, so the number covers the reading of the picture and nothing
    // the sync may have logged.
    s_warnings = 0;
    const QVariant picture = contact->customProperty(Orvel::AbstractContact::PictureProperty);
    QCOMPARE(s_warnings, warnings);
    // What the persons model and PersonData show: a local file is never read, a web URL never fetched.
    const QImage shown = Orvel::PersonPicture::ofContact(contact);
    if (expected.userType() == QMetaType::QImage) {
        QCOMPARE(picture.userType(), int(QMetaType::QImage));
        // The size, 8 by 8, shows that the embedded data was really decoded and not replaced by an
        // empty image.
        QCOMPARE(shown.size(), image.size());
    } else {
        QCOMPARE(picture, expected);
        QVERIFY(shown.isNull());
    }
    // Asked again, the contact does not warn again.
    contact->customProperty(Orvel::AbstractContact::PictureProperty);
    QCOMPARE(s_warnings, warnings);
}

// Without the server's certificate the sync has to end in an error and bring no contacts; with it
// named in the account, the same server is accepted.
void CardDavSourceTest::tlsNeedsTheAccountsCertificate()
{
    CardDavAccount untrusted = account(m_server->url());
    auto refused = source(untrusted);
    QVERIFY(!synchronize(refused.get()).isEmpty());
    QCOMPARE(refused->contacts().size(), 0);

    CardDavAccount trusted = account(m_server->url());
    // Another name gives this account a cache folder of its own, so nothing is shared with the
    // refused one.
    trusted.name = QStringLiteral("trusted");
    trusted.caFile = m_server->certificateFile();
    auto accepted = source(trusted);
    QCOMPARE(synchronize(accepted.get()), QString());
    QCOMPARE(accepted->contacts().size(), 3);
}

// Three accounts of one server: one in order, one with a wrong password and one whose file others
// can read. A sync has to give a result for each, so the failing ones neither vanish nor hold up
// the good one.
void CardDavSourceTest::synchronizeReportsEveryAccountAndWhyOneFailed()
{
    const QTemporaryDir accounts;
    QVERIFY(writeAccount(accounts.path(), QStringLiteral("mine"), RadicaleServer::Password));
    QVERIFY(writeAccount(accounts.path(), QStringLiteral("stale"), QStringLiteral("wrong")));
    QVERIFY(writeAccount(accounts.path(), QStringLiteral("shared"), RadicaleServer::Password, true));
    const std::unique_ptr<CardDavDataSource> source = dataSourceOf(accounts.path());
    auto *const synchronizable = qobject_cast<Orvel::SynchronizableSource *>(source.get());
    QVERIFY(synchronizable);
    QVERIFY(synchronizable->canSynchronize());

    using Account = Orvel::SourceSynchronization::Account;
    // Runs one sync through the general interface and collects the results by account name. A sync
    // that does not finish gives an empty map, which fails the comparison of the names.
    const auto synchronize = [synchronizable] {
        QMap<QString, Account> results;
        Orvel::SourceSynchronization *const sync = synchronizable->synchronize();
        const QMetaObject::Connection reported = connect(sync, &Orvel::SourceSynchronization::accountSynchronized, sync,
                                                         [&results](const Account &account) { results.insert(account.name, account); });
        QSignalSpy finished(sync, &Orvel::SourceSynchronization::finished);
        const bool ended = finished.wait(SyncTimeout) && finished.size() == 1;
        // The slot writes into a local map of this function, so it has to be cut off before the
        // function returns.
        disconnect(reported);
        return ended ? results : QMap<QString, Account>();
    };
    QMap<QString, Account> results = synchronize();
    // The account with the refused file is in the list as well, although it was never able to
    // connect.
    QCOMPARE(results.keys(), (QStringList{QStringLiteral("mine"), QStringLiteral("shared"), QStringLiteral("stale")}));
    const Account mine = results.value(QStringLiteral("mine"));
    QCOMPARE(mine.error, QString());
    QCOMPARE(mine.added, 3);
    QCOMPARE(mine.changed + mine.removed, 0);
    QVERIFY2(results.value(QStringLiteral("stale")).error.contains(QLatin1String("user name or password")),
             qPrintable(results.value(QStringLiteral("stale")).error));
    QVERIFY2(results.value(QStringLiteral("shared")).error.contains(QLatin1String("others can read it")),
             qPrintable(results.value(QStringLiteral("shared")).error));

    // An address book gone from the server is named with the contacts it took along.
    QCOMPARE(m_server->curl("DELETE", QStringLiteral("/ann/home/")), 200);
    results = synchronize();
    const Account after = results.value(QStringLiteral("mine"));
    QCOMPARE(after.error, QString());
    QCOMPARE(after.removed, 1);
    QCOMPARE(after.goneCollections.size(), 1);
    // The book is named by its full URL, the server's address joined with its path.
    QCOMPARE(after.goneCollections.constFirst().name, m_server->url().resolved(QUrl(QStringLiteral("/ann/home/"))).toDisplayString());
    QCOMPARE(after.goneCollections.constFirst().contacts, 1);
}

// A live source synchronises at its start in any case. A one-shot source does so only when it
// would otherwise have nothing to show, hence the difference between the last two rows.
void CardDavSourceTest::oneShotSourceSyncsOnlyAccountsWithoutCache_data()
{
    QTest::addColumn<bool>("oneShot");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("syncing");
    QTest::newRow("live, with a cache") << false << true << true;
    QTest::newRow("one-shot, with a cache") << true << true << false;
    QTest::newRow("one-shot, never synchronised") << true << false << true;
}

void CardDavSourceTest::oneShotSourceSyncsOnlyAccountsWithoutCache()
{
    QFETCH(bool, oneShot);
    QFETCH(bool, cached);
    QFETCH(bool, syncing);
    const QTemporaryDir accounts;
    QVERIFY(writeAccount(accounts.path(), QStringLiteral("mine"), RadicaleServer::Password));
    if (cached) {
        // An ordinary source without arguments starts its sync by itself, so waiting for the end
        // is enough to fill the cache. It is gone again before the source under test is made.
        const std::unique_ptr<CardDavDataSource> first = dataSourceOf(accounts.path());
        QSignalSpy finished(first.get(), &CardDavDataSource::synchronizationFinished);
        QVERIFY(finished.wait(SyncTimeout));
    }
    const QVariantList args{QVariantMap{{Orvel::BasePersonsDataSource::OneShotArgument, oneShot}}};
    const std::unique_ptr<CardDavDataSource> source = dataSourceOf(accounts.path(), args);
    QCOMPARE(source->isOneShot(), oneShot);
    QCOMPARE(source->accounts().size(), 1);
    // The sync of the start is started from the event loop.
    QCoreApplication::processEvents();
    // Checked after a single pass of the event loop: the sync has been started by then but still
    // needs answers from the server to end.
    QCOMPARE(source->accounts().constFirst()->isSynchronizing(), syncing);
    if (syncing) {
        QSignalSpy finished(source.get(), &CardDavDataSource::synchronizationFinished);
        QVERIFY(finished.wait(SyncTimeout));
    }
}

void CardDavSourceTest::sourceDescribesItself()
{
    const QTemporaryDir accounts;
    // An existing but empty folder, so the source finds no accounts rather than a folder it cannot
    // read.
    const QString none = accounts.filePath(QStringLiteral("none"));
    QVERIFY(QDir().mkpath(none));
    const std::unique_ptr<CardDavDataSource> unconfigured = dataSourceOf(none);
    auto *description = qobject_cast<Orvel::SourceDescription *>(unconfigured.get());
    QVERIFY(description);
    QCOMPARE(description->settings().size(), 1);
    // Written out instead of taken from the constant in the code, because users set the variable
    // by this name and a change of it should fail here.
    QCOMPARE(description->settings().constFirst().name, QStringLiteral("LUMOPEOPLE_CARDDAV_CONFIG"));
    QCOMPARE(description->settings().constFirst().unset, QStringLiteral("$XDG_CONFIG_HOME/lumopeople/carddav"));
    QCOMPARE(description->logCategory(), QStringLiteral("lumo.people.carddav"));
    QVERIFY(!description->warnsPerContact());
    QVERIFY(!description->newContactDestination().isEmpty());
    // The source is optional: without accounts it has nothing to say about being empty.
    QCOMPARE(description->emptyStateText(), QString());

    QVERIFY(writeAccount(accounts.path(), QStringLiteral("mine"), RadicaleServer::Password));
    const std::unique_ptr<CardDavDataSource> configured = dataSourceOf(accounts.path());
    description = qobject_cast<Orvel::SourceDescription *>(configured.get());
    // With an account configured, an empty list needs explaining, and the text has to name the
    // folder that was actually read.
    QVERIFY2(description->emptyStateText().contains(accounts.path()), qPrintable(description->emptyStateText()));
    // The source was made live and starts its sync from the event loop, without a call of
    // synchronize().
    QSignalSpy finished(configured.get(), &CardDavDataSource::synchronizationFinished);
    QVERIFY(finished.wait(SyncTimeout));
}

// Without a GUI application, so the tests run without a display. QImage works under it, QPixmap
// would not.
QTEST_GUILESS_MAIN(CardDavSourceTest)

#include "tst_carddavsource.moc"
