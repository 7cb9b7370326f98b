// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardcontact.h"
#include "vcardcontactmapping.h"
#include "vcarddatasource.h"
#include "vcardmemory.h"
#include "vcardstore.h"
#include "vcardtestfiles.h"

#include <LumoPeopleBackend/abstracteditablecontact.h>
#include <LumoPeopleBackend/newcontactplace.h>
#include <LumoPeopleBackend/sourcedescription.h>
#include <LumoPeopleBackend/synchronizablesource.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Orvel;

namespace
{
// The names of the environment variables the tests set before a source is made. cleanup() unsets
// them both, so a value one test sets does not reach the next.
const QByteArray PathVariable = QByteArrayLiteral("LUMOPEOPLE_VCARD_PATH");
const QByteArray WatchVariable = QByteArrayLiteral("LUMOPEOPLE_VCARD_WATCH");
const QString SourceCategory = QStringLiteral("lumo.people.vcard");

// The messages of the source's logging category, kept per kind.
QStringList s_warnings;
// Debug messages of the category that begin with "Rescanned", one entry for each. The tests read
// the size of this list as the number of rescans since init() cleared it.
QStringList s_rescans;
// Filled by initTestCase() with the handler that was in place before recordMessage(), which hands
// messages on to it so that they still reach the test output.
QtMessageHandler s_previousHandler = nullptr;

// Sorts messages by their category and kind. Warnings of the source are kept and also passed on,
// whereas its rescan messages are kept and swallowed by the early return. Messages of other
// categories, and other kinds of this one, go straight to the previous handler.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (SourceCategory == QLatin1String(context.category)) {
        if (type == QtWarningMsg) {
            s_warnings.append(message);
        } else if (type == QtDebugMsg && message.startsWith(QLatin1String("Rescanned"))) {
            s_rescans.append(message);
            return;
        }
    }
    s_previousHandler(type, context, message);
}

// Counts the warnings that hold the path, or a URI, between double quotes. The quotes make the
// match exact: a warning about "/t/closed/inside.vcf" does not count for "/t/closed", because a
// slash and not a quote follows the folder's name there.
int warningsNaming(const QString &path)
{
    return int(std::count_if(s_warnings.cbegin(), s_warnings.cend(), [&path](const QString &warning) {
        return warning.contains(QLatin1Char('"') + path + QLatin1Char('"'));
    }));
}

// Expected lists go through this before they are compared with the keys of a contact map, since
// QMap hands out its keys in ascending order. The list is taken by value, so the caller's own
// stays as it was.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

/**
 * The URI of the card of UID @p uid in the collection of path @p path, or of the card by
 * its file @p path when @p uid is empty, below the configured folder @p root: named from
 * the name of @p root on, whatever lies above it.
 */
QString uriBelow(const QString &root, const QString &path, const QString &uid = QString())
{
    // The path is cut by the length of the root alone, so it must begin with the root, and the
    // root must not end in a slash, or its name would be empty. With root "/t/book" and path
    // "/t/book/work/a b.vcf" the name is "book/work/a b.vcf", and the URI becomes
    // "vcard:book/work/a%20b.vcf".
    const QString name = QFileInfo(root).fileName() + path.mid(root.size());
    const QString uri = QStringLiteral("vcard:") + QString::fromLatin1(QUrl::toPercentEncoding(name, QByteArrayLiteral("/")));
    // Nothing is exempt from the encoding here, unlike the slashes of the path above: "urn:sha1:"
    // turns into "urn%3Asha1%3A". A question mark in a file name is encoded as well, so the first
    // bare one in a URI starts the UID.
    return uid.isEmpty() ? uri : uri + QStringLiteral("?uid=") + QString::fromLatin1(QUrl::toPercentEncoding(uid));
}

/** The content UID of a card without UID among others of a file. */
QString contentUid(const QByteArray &card)
{
    // Carriage returns are dropped before hashing, so a card has the same UID whether its lines
    // end in CRLF or LF. The replacement works in place, hence the copy of the card.
    return QStringLiteral("urn:sha1:")
        + QString::fromLatin1(QCryptographicHash::hash(QByteArray(card).replace("\r", ""), QCryptographicHash::Sha1).toHex());
}

/** The URIs of @p contacts by their names, which the tests keep unique. */
QMap<QString, QString> urisByName(const QMap<QString, AbstractContact::Ptr> &contacts)
{
    QMap<QString, QString> uris;
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) {
        // A second contact of the same name would replace the first, and the map would come out
        // smaller than the contacts. Tests that compare its size with the number of cards rely on
        // names that differ.
        uris.insert(it.value()->customProperty(AbstractContact::NameProperty).toString(), it.key());
    }
    return uris;
}

// Unlike urisByName() this keeps names that occur twice, so the list is as long as the map of
// contacts. It is sorted by name because the map is ordered by URI.
QStringList names(const QMap<QString, AbstractContact::Ptr> &contacts)
{
    QStringList result;
    for (const AbstractContact::Ptr &contact : contacts) {
        result.append(contact->customProperty(AbstractContact::NameProperty).toString());
    }
    result.sort();
    return result;
}

/** The number of inotify watches this process holds. */
int inotifyWatches()
{
    int watches = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed for the links of /proc/self/fd that lead to no file on disk, as those
    // of an inotify descriptor do. Without it they would be left out of the listing and the count
    // would stay at zero.
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // "anon_inode:inotify"
        if (QFile::symLinkTarget(fds.filePath(fd)).endsWith(QLatin1String("inotify"))) {
            // The kernel writes one line beginning with "inotify wd:" into the fdinfo of an
            // inotify descriptor for each of its watches, so counting these gives the watches of
            // that descriptor. The sum runs over all inotify descriptors of the process.
            const QByteArray info = VCardTestFiles::read(QStringLiteral("/proc/self/fdinfo/") + fd);
            watches += info.count("inotify wd:");
        }
    }
    return watches;
}

/** Writes @p data to @p path as careful programs do: into a temporary file, to the disk, then renamed into place. */
bool replaceRaw(const QString &path, const QByteArray &data)
{
    // The temporary name ends in ".writing" and not in ".vcf", so a source that scans the folder
    // in the middle of the write does not take it for a card file.
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".writing"));
    const int handle = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (handle < 0) {
        return false;
    }
    // A short write counts as a failure, and then the sync is skipped as well. The handle is
    // closed in either case before the result is looked at.
    const bool written = ::write(handle, data.constData(), size_t(data.size())) == data.size() && ::fsync(handle) == 0;
    ::close(handle);
    // The rename happens only after a complete write, so the target holds either its old content
    // or all of the new, and a reader never meets half a file.
    return written && ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0;
}

// The mask cuts off the bits of the file type: a regular file's 0100640 comes back as 0640. A path
// that cannot be examined gives 0, which none of the expected modes equals.
uint modeOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}
}

// Each test function, and each row of its data, runs between its own init() and cleanup(), with a
// new temporary folder and a clean set of recorded messages. A test first writes card files, then
// makes a source through startSource() or by hand, and checks what the monitor lists and
// announces. Tests that need a memory limit drive a VCardStore directly. Files must be written and
// variables set before the source is made if they are to be in its first listing.
class VCardSourceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listingFollowsTheFolderRules();
    void urisStayTheSameAcrossInstancesAndRescans();
    void defaultFolderIsInTheDataLocation();
    void liveChangesAreAnnounced();
    void aBurstOfWritesCostsOneRescan();
    void theEventLoopRunsWhileTheFilesAreRead();
    void theInitialFetchListsEveryContactAndAnnouncesNone();
    void addContactWritesANewCardIntoTheFirstFolder();
    void deleteContactRemovesOnlyThatContact();
    void setCustomPropertyRewritesOnlyThatProperty();
    void editingACardAnotherProgramChangedKeepsBothChanges();
    void refusedValuesAreNamedInTheWarning_data();
    void refusedValuesAreNamedInTheWarning();
    void pathsOutsideTheFoldersAreRefused_data();
    void pathsOutsideTheFoldersAreRefused();
    void editingALinkSwappedOutsideIsRefused();
    void badFilesAreSkippedWithOneWarning();
    void aFileBeyondTheMemoryLimitGivesOneWarning();
    void filesBeyondTheMemoryLimitAreReported();
    void contactsAnswerTheirPictures();
    void photosStayInTheFilesOfCardsAloneInThem();

    void deletingACardKeepsTheUrisOfTheOthers_data();
    void deletingACardKeepsTheUrisOfTheOthers();
    void editingACardWithoutUidKeepsItsUri();
    void renamingAFileKeepsTheUriOfItsCard();
    void theSameFolderReachedAnyWayGivesTheSameUris_data();
    void theSameFolderReachedAnyWayGivesTheSameUris();
    void aFreshSyncIntoNewFileNamesKeepsTheUris();
    void movingTheConfiguredFolderKeepsTheUris();
    void foldersOfTheSameNameStayApart();
    void cardsSharingAUidAreAllListed();
    void changesFindTheCardInWhateverFileHoldsIt();
    void aConcurrentWriterLosesNoCard();
    void writtenFilesAreTheOwnersOnly();
    void addContactGoesIntoACollection_data();
    void addContactGoesIntoACollection();
    void oneShotProgramsSetUpNoWatches_data();
    void oneShotProgramsSetUpNoWatches();
    void sourceSaysWhyItIsEmpty_data();
    void sourceSaysWhyItIsEmpty();
    void sourceDescribesItsSettingsAndLog();
    void newContactsGoIntoTheFirstFolder_data();
    void newContactsGoIntoTheFirstFolder();
    void onlyTheFilesOfInterruptedWritesAreRemoved();

private:
    /** A source over LUMOPEOPLE_VCARD_PATH, its initial fetch done. */
    void startSource(const QVariantList &args = {});
    /** Sets LUMOPEOPLE_VCARD_PATH to the entries @p configured names below the temporary folder, or unsets it when null. */
    void configure(const QString &configured) const;
    /** The canonical path of the temporary folder. */
    QString folder() const;
    QString path(const QString &relative) const;
    /** uriBelow() the temporary folder, for a card by its file @p path. */
    QString fileUri(const QString &path) const;
    /** uriBelow() the temporary folder, for a card of UID @p uid in the collection of path @p collection. */
    QString uidUri(const QString &collection, const QString &uid) const;
    /** uidUri() for a card without UID among others of a file. */
    QString contentUri(const QString &collection, const QByteArray &card) const;

    // The folder outlives the source that reads it: cleanup() drops the monitor, then the source,
    // then the folder, and the order of declaration gives the same sequence when the members are
    // destroyed.
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<VCardDataSource> m_source;
    // Held between calls because the tests ask it for the contacts again and again. It is made
    // from m_source and let go before it.
    QSharedPointer<AllContactsMonitor> m_monitor;
};

void VCardSourceTest::initTestCase()
{
    // Moves the standard locations into a place of their own for tests, so that the default
    // contact folder which some tests write, remove or expect to be missing is not the one of the
    // user running them.
    QStandardPaths::setTestModeEnabled(true);
    s_previousHandler = qInstallMessageHandler(recordMessage);
    // Rescans are counted from debug messages, so those of this category have to be switched on.
    // With them off, s_rescans would stay empty and tests that wait for its size would time out.
    QLoggingCategory::setFilterRules(QStringLiteral("lumo.people.vcard.debug=true"));
}

void VCardSourceTest::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // This is the path as QTemporaryDir gives it, which may lead through a symbolic link. The
    // expectations use folder(), the canonical one, so the tests also check that the source
    // resolves its configuration.
    qputenv(PathVariable, m_dir->path().toUtf8());
    // The recorded messages are global to the program, so they are emptied for each test and each
    // data row. The checks on exact counts, such as one warning or one rescan, depend on this.
    s_warnings.clear();
    s_rescans.clear();
}

void VCardSourceTest::cleanup()
{
    // The order matters: the monitor came from the source, and the source works on the files of
    // the folder. Resetting the folder last removes it from the disk when nothing here reads it
    // any more.
    m_monitor.reset();
    m_source.reset();
    m_dir.reset();
    qunsetenv(PathVariable);
    qunsetenv(WatchVariable);
}

void VCardSourceTest::configure(const QString &configured) const
{
    // A null string unsets the variable, which makes the source turn to its default folder. This
    // is why the data rows use QString() and not an empty literal for "not set".
    if (configured.isNull()) {
        qunsetenv(PathVariable);
        return;
    }
    // Each entry is made absolute on its own: "book.vcf:book" becomes
    // "<folder>/book.vcf:<folder>/book". The entries need not exist, and some rows name missing
    // ones on purpose.
    QStringList entries = configured.split(QLatin1Char(':'));
    for (QString &entry : entries) {
        entry = path(entry);
    }
    qputenv(PathVariable, entries.join(QLatin1Char(':')).toUtf8());
}

// Makes the source and its monitor, then runs the event loop until the first listing is complete.
// The environment has to be set up beforehand. Once this returns, the monitor's contacts() can be
// compared at once, while later changes by other programs need a QTRY macro to let the event loop
// run.
void VCardSourceTest::startSource(const QVariantList &args)
{
    m_source.reset(new VCardDataSource(nullptr, args));
    m_monitor = m_source->allContactsMonitor();
    QVERIFY(m_monitor);
    // The spy is connected before the event loop runs for the first time. As the completion comes
    // from the event loop, it cannot slip by between making the monitor and listening to it.
    QSignalSpy fetched(m_monitor.data(), &AllContactsMonitor::initialFetchComplete);
    // Reported from the event loop, never while the monitor is made.
    QCOMPARE(fetched.count(), 0);
    QVERIFY(!m_monitor->isInitialFetchComplete());
    QVERIFY(fetched.wait());
    QCOMPARE(fetched.count(), 1);
    QCOMPARE(fetched.first().first().toBool(), true);
}

QString VCardSourceTest::folder() const
{
    // Canonical because the temporary location may itself be reached through a link, as the source
    // gives the files of its contacts by their canonical paths. Warnings and URIs are compared
    // with paths built from this.
    return QFileInfo(m_dir->path()).canonicalFilePath();
}

QString VCardSourceTest::path(const QString &relative) const
{
    // The parts are only joined and not cleaned, so a relative path such as "work/../home" keeps
    // its dots. The parts need not exist.
    return folder() + QLatin1Char('/') + relative;
}

QString VCardSourceTest::fileUri(const QString &path) const
{
    return uriBelow(folder(), path);
}

QString VCardSourceTest::uidUri(const QString &collection, const QString &uid) const
{
    return uriBelow(folder(), collection, uid);
}

QString VCardSourceTest::contentUri(const QString &collection, const QByteArray &card) const
{
    return uidUri(collection, contentUid(card));
}

// Files are taken from the folder and from the folders directly in it, by a suffix in any case. Of
// the nine files written, four count: ann.vcf, bob.VCF, the export with three cards and the file
// configured by itself. This makes six contacts, and the other five files have to be passed over
// without a warning.
void VCardSourceTest::listingFollowsTheFolderRules()
{
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("ann.vcf")), VCardTestFiles::card(QStringLiteral("Ann"))));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("work/bob.VCF")), VCardTestFiles::card(QStringLiteral("Bob"))));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral(".hidden.vcf")), VCardTestFiles::card(QStringLiteral("Hidden"))));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral(".cache/cat.vcf")), VCardTestFiles::card(QStringLiteral("Hidden Folder"))));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("work/dan.vcf.tmp")), VCardTestFiles::card(QStringLiteral("Temporary"))));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("notes.txt")), VCardTestFiles::card(QStringLiteral("Not A VCard"))));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("work/deep/eve.vcf")), VCardTestFiles::card(QStringLiteral("Too Deep"))));
    const QString exported = path(QStringLiteral("export/all of us #1.vcf"));
    const QByteArray gus = VCardTestFiles::card(QStringLiteral("Gus"));
    const QByteArray hal = VCardTestFiles::card(QStringLiteral("Hal"), QStringLiteral("uid-1"));
    // Fay and Hal carry the same UID in one file. The first of them gets the URI with the UID, and
    // Hal falls back to one made from his content, like Gus who has no UID at all.
    QVERIFY(VCardTestFiles::write(exported, VCardTestFiles::card(QStringLiteral("Fay"), QStringLiteral("uid-1")) + gus + hal));
    QTemporaryDir elsewhere;
    // A file configured by itself, with a letter beyond ASCII in its name. Its URI begins with the
    // name of the folder it lies in, so the expectation below passes that folder as the root.
    const QString single = QFileInfo(elsewhere.path()).canonicalFilePath() + QStringLiteral("/ïvy.vcf");
    QVERIFY(VCardTestFiles::write(single, VCardTestFiles::card(QStringLiteral("Ivy"))));
    qputenv(PathVariable, (m_dir->path() + QLatin1Char(':') + single).toUtf8());

    startSource();
    const QMap<QString, AbstractContact::Ptr> contacts = m_monitor->contacts();
    // The shape of a URI depends on the file: a card alone in a file and without a UID is named by
    // the file, whereas cards among others are named by their collection and a UID, their own or
    // one made from the content.
    QCOMPARE(contacts.keys(),
             sorted({fileUri(path(QStringLiteral("ann.vcf"))), uriBelow(QFileInfo(single).path(), single),
                     uidUri(path(QStringLiteral("export")), QStringLiteral("uid-1")), contentUri(path(QStringLiteral("export")), gus),
                     contentUri(path(QStringLiteral("export")), hal), fileUri(path(QStringLiteral("work/bob.VCF")))}));
    QCOMPARE(names(contacts),
             (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Fay"), QStringLiteral("Gus"),
                          QStringLiteral("Hal"), QStringLiteral("Ivy")}));
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) {
        QCOMPARE(QUrl(it.key(), QUrl::TolerantMode).scheme(), m_source->dataSourceId());
        QVERIFY(dynamic_cast<AbstractEditableContact *>(it.value().data()));
        QVERIFY(it.value()->customProperty(AbstractContact::VCardProperty).toString().startsWith(QLatin1String("BEGIN:VCARD")));
        QVERIFY(QFile::exists(it.value()->customProperty(AbstractContact::VCardFileProperty).toString()));
    }
    QCOMPARE(s_warnings, QStringList());
}

void VCardSourceTest::urisStayTheSameAcrossInstancesAndRescans()
{
    // The name holds characters with a meaning in URIs. Its "%25" has to come out as "%2525",
    // since a URI that kept it as it stands would read back as a plain percent sign and point to
    // another file.
    const QString tricky = path(QStringLiteral("a b/#?%25 名前.vcf"));
    QVERIFY(VCardTestFiles::write(tricky, VCardTestFiles::card(QStringLiteral("Ann"))));
    const QString exported = path(QStringLiteral("export.vcf"));
    const QByteArray exportedCards = VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("b"))
        + VCardTestFiles::card(QStringLiteral("Cy"));
    QVERIFY(VCardTestFiles::write(exported, exportedCards));

    startSource();
    const QStringList first = m_monitor->contacts().keys();
    QCOMPARE(first.size(), 3);
    QVERIFY(first.contains(fileUri(tricky)));

    // Rewriting the same bytes is no change.
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    QVERIFY(VCardTestFiles::write(exported, exportedCards));
    // This file is written after the rewritten export, so once its contact is announced the source
    // has looked at the folder since the rewrite. Only then do the zero counts for changes and
    // removals below say anything.
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("dee.vcf")), VCardTestFiles::card(QStringLiteral("Dee"))));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(m_monitor->contacts().keys(), sorted(QStringList(first) << fileUri(path(QStringLiteral("dee.vcf")))));

    m_monitor.reset();
    m_source.reset();
    // A second source over the same files has nothing from the first to go by, so equal keys show
    // that the URIs follow from the files alone and not from the order in which the contacts were
    // found.
    startSource();
    QCOMPARE(m_monitor->contacts().keys(), sorted(QStringList(first) << fileUri(path(QStringLiteral("dee.vcf")))));
}

void VCardSourceTest::defaultFolderIsInTheDataLocation()
{
    qunsetenv(PathVariable);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
    // Checked before anything is written, because the whole folder is deleted further down. If
    // test mode were not in effect, that would hit the contacts of the user.
    QVERIFY(folder.contains(QLatin1String(".qttest")));
    QVERIFY(VCardTestFiles::write(folder + QStringLiteral("/ann.vcf"), VCardTestFiles::card(QStringLiteral("Ann"))));
    startSource();
    const QStringList uris = m_monitor->contacts().keys();
    // Removed before the comparison, which returns from the test when it fails. A folder left
    // behind would make sourceSaysWhyItIsEmpty() fail, as that test requires it to be missing.
    QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(uris, QStringList{QStringLiteral("vcard:contacts/ann.vcf")});
}

void VCardSourceTest::liveChangesAreAnnounced()
{
    const QString ann = path(QStringLiteral("work/ann.vcf"));
    QVERIFY(VCardTestFiles::write(ann, VCardTestFiles::card(QStringLiteral("Ann"))));
    startSource();
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    // Kept across the change to show that contact objects are not altered: the announced contact
    // is another object with the new name, and this one goes on answering the old name.
    const AbstractContact::Ptr before = m_monitor->contacts().value(fileUri(ann));
    QVERIFY(before);

    // Created.
    const QString bob = path(QStringLiteral("bob.vcf"));
    QVERIFY(VCardTestFiles::write(bob, VCardTestFiles::card(QStringLiteral("Bob"))));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toString(), fileUri(bob));
    // The signal carries the URI first and the contact last, so the arguments of one emission are
    // read with first() and last().
    QCOMPARE(added.first().last().value<AbstractContact::Ptr>()->customProperty(AbstractContact::NameProperty).toString(),
             QStringLiteral("Bob"));

    // Modified in place: a new contact object with the new content.
    QVERIFY(VCardTestFiles::write(ann, VCardTestFiles::card(QStringLiteral("Ann Smith"))));
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), fileUri(ann));
    const auto modified = changed.first().last().value<AbstractContact::Ptr>();
    QVERIFY(modified != before);
    QCOMPARE(modified->customProperty(AbstractContact::NameProperty).toString(), QStringLiteral("Ann Smith"));
    QCOMPARE(before->customProperty(AbstractContact::NameProperty).toString(), QStringLiteral("Ann"));

    // Replaced by rename, as careful writers do.
    const QString temporary = path(QStringLiteral("work/ann.vcf.tmp"));
    // The content goes into a file whose suffix the source ignores, so writing it changes nothing
    // in the listing. The rename over ann.vcf then has to show as one change, not as a removal and
    // an addition.
    QVERIFY(VCardTestFiles::write(temporary, VCardTestFiles::card(QStringLiteral("Ann Jones"))));
    QCOMPARE(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(ann).constData()), 0);
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.last().last().value<AbstractContact::Ptr>()->customProperty(AbstractContact::NameProperty).toString(),
             QStringLiteral("Ann Jones"));

    // Deleted.
    QVERIFY(QFile::remove(bob));
    QTRY_COMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toString(), fileUri(bob));
    QCOMPARE(m_monitor->contacts().keys(), QStringList{fileUri(ann)});
    // The totals are checked once more at the end. Another addition or change here would mean that
    // the rename or the deletion was announced more than once or in the wrong way.
    QCOMPARE(added.count(), 1);
    QCOMPARE(changed.count(), 2);
}

void VCardSourceTest::aBurstOfWritesCostsOneRescan()
{
    startSource();
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    constexpr int Files = 1000;
    // The loop does not return to the event loop, so whatever the source hears about these writes
    // is waiting when the macro below starts to process events.
    for (int i = 0; i < Files; ++i) {
        QVERIFY(VCardTestFiles::write(path(QStringLiteral("sync/%1.vcf").arg(i)), VCardTestFiles::card(QStringLiteral("Person %1").arg(i))));
    }
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), Files, 30000);
    // The count runs from init(), so a rescan that follows the first listing is included. All
    // thousand files have to come in with a single pass, not with one for each file or each
    // notification.
    QCOMPARE(s_rescans.size(), 1);
    QCOMPARE(m_monitor->contacts().size(), Files);
}

void VCardSourceTest::theEventLoopRunsWhileTheFilesAreRead()
{
    constexpr int Files = 5000;
    for (int i = 0; i < Files; ++i) {
        QVERIFY(VCardTestFiles::write(path(QStringLiteral("book/%1.vcf").arg(i)), VCardTestFiles::card(QStringLiteral("Person %1").arg(i))));
    }
    // Made by hand and not through startSource(), which would wait for the listing and leave no
    // moment in which to post something while the files are read.
    m_source.reset(new VCardDataSource(nullptr, {}));
    m_monitor = m_source->allContactsMonitor();
    // Posted while the files are being read: the event loop gets to it before the listing
    // is complete, as it gets to the input and paint events of a program meanwhile.
    bool listedWhenServed = true;
    // The variable starts as true, so the test also fails if the posted call is not served at all.
    // The call holds a reference to a local variable, which is sound because the wait below runs
    // the event loop before the function ends.
    QMetaObject::invokeMethod(
        this, [this, &listedWhenServed] { listedWhenServed = m_monitor->isInitialFetchComplete(); }, Qt::QueuedConnection);
    QSignalSpy fetched(m_monitor.data(), &AllContactsMonitor::initialFetchComplete);
    QVERIFY(fetched.wait(30000));
    QVERIFY(!listedWhenServed);
    QCOMPARE(m_monitor->contacts().size(), Files);
}

void VCardSourceTest::theInitialFetchListsEveryContactAndAnnouncesNone()
{
    // Collections of cards with UIDs and without, two of one UID, and an export of several.
    QStringList expected;
    // Every tenth card has no UID and is expected under its file, the others under their UID.
    // Person 0 goes to "book-0/0.vcf" and is named by it, while person 1 is "uid-1" in the
    // collection book-1. That makes 60 cards by file and 540 by UID.
    for (int i = 0; i < 600; ++i) {
        const QString collection = path(QStringLiteral("book-%1").arg(i % 3));
        const QString file = collection + QStringLiteral("/%1.vcf").arg(i);
        const QString uid = i % 10 ? QStringLiteral("uid-%1").arg(i) : QString();
        QVERIFY(VCardTestFiles::write(file, VCardTestFiles::card(QStringLiteral("Person %1").arg(i), uid)));
        expected.append(uid.isEmpty() ? fileUri(file) : uidUri(collection, uid));
    }
    // The UID is also that of person 3, who lies in the same collection because 3 % 3 is 0. The
    // name "3.vcf" sorts before "twin.vcf", so person 3 keeps the URI with the UID and the twin is
    // listed by its file.
    const QString twin = path(QStringLiteral("book-0/twin.vcf"));
    QVERIFY(VCardTestFiles::write(twin, VCardTestFiles::card(QStringLiteral("Twin"), QStringLiteral("uid-3"))));
    expected.append(fileUri(twin));
    const QByteArray cy = VCardTestFiles::card(QStringLiteral("Cy"));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("export.vcf")), VCardTestFiles::card(QStringLiteral("Bo"), QStringLiteral("b")) + cy));
    expected << uidUri(folder(), QStringLiteral("b")) << contentUri(folder(), cy);

    // startSource() cannot be used here, as the spies for additions, changes and removals must be
    // connected before the event loop first runs. Connected later, they would miss contacts
    // announced during the first listing.
    m_source.reset(new VCardDataSource(nullptr, {}));
    m_monitor = m_source->allContactsMonitor();
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    QStringList listedWhenFetched;
    // Takes the keys at the very moment the completion is signalled. Looking after the wait would
    // not tell whether the list was already whole when listeners were told that it is.
    connect(m_monitor.data(), &AllContactsMonitor::initialFetchComplete, this, [this, &listedWhenFetched] {
        listedWhenFetched = m_monitor->contacts().keys();
    });
    QSignalSpy fetched(m_monitor.data(), &AllContactsMonitor::initialFetchComplete);
    QVERIFY(fetched.wait(30000));
    QCOMPARE(listedWhenFetched, sorted(expected));
    // Nor does the rescan after the watches announce anything.
    QTRY_COMPARE_WITH_TIMEOUT(s_rescans.size(), 1, 30000);
    // A single sum serves for the three counts, because none of them can be negative. The rescan
    // has just gone over all files again and has to find them as listed.
    QCOMPARE(added.count() + changed.count() + removed.count(), 0);
    QCOMPARE(m_monitor->contacts().keys(), sorted(expected));

    // Afterwards every change is announced, named as before.
    const QString edited = uidUri(path(QStringLiteral("book-1")), QStringLiteral("uid-1"));
    QVERIFY(static_cast<AbstractEditableContact *>(m_monitor->contacts().value(edited).data())
                ->setCustomProperty(AbstractContact::NameProperty, QStringLiteral("Edited")));
    // Compared without waiting: an edit through the contact is announced before
    // setCustomProperty() returns. The new file written below by other means has to wait for a
    // rescan.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), edited);
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("book-2/new.vcf")), VCardTestFiles::card(QStringLiteral("New"))));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toString(), fileUri(path(QStringLiteral("book-2/new.vcf"))));
    QCOMPARE(removed.count(), 0);
    // The list was 603 long: 600 persons, the twin and the two cards of the export. With the new
    // file it has to be 604, so the edit neither added nor dropped an entry.
    QCOMPARE(m_monitor->contacts().size(), expected.size() + 1);
}

void VCardSourceTest::addContactWritesANewCardIntoTheFirstFolder()
{
    QTemporaryDir second;
    const QString single = second.filePath(QStringLiteral("single.vcf"));
    QVERIFY(VCardTestFiles::write(single, VCardTestFiles::card(QStringLiteral("Ann"))));
    // A configured file is no folder to add to; the first folder comes after it.
    qputenv(PathVariable, (single + QLatin1Char(':') + m_dir->path() + QLatin1Char(':') + second.path()).toUtf8());
    startSource();
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);

    QVERIFY(m_source->addContact({{AbstractContact::NameProperty, QStringLiteral("Zed Zimmer")},
                                  {AbstractContact::EmailProperty, QStringLiteral("zed@example.org")}}));
    const QStringList files = QDir(folder()).entryList({QStringLiteral("*.vcf")}, QDir::Files);
    // Exactly one file in the first folder shows that the contact went there and that no second
    // copy was made. The check on the second folder at the end is the counterpart.
    QCOMPARE(files.size(), 1);
    const QByteArray written = VCardTestFiles::read(path(files.first()));
    QVERIFY(written.contains("VERSION:4.0\r\n"));
    // Cutting off the four characters of ".vcf" leaves the UID, as a contact added without one
    // gets a new UUID that also names its file. A text that is no UUID would parse to the null
    // one.
    const QString uid = files.first().chopped(4);
    QVERIFY(!QUuid::fromString(uid).isNull());
    QVERIFY(written.contains(QByteArray("UID:" + uid.toLatin1())));

    // No event loop runs between the call and this check, so the source announces its own
    // additions directly and does not wait to discover the file.
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toString(), uidUri(folder(), uid));
    const auto contact = added.first().last().value<AbstractContact::Ptr>();
    QCOMPARE(contact->customProperty(AbstractContact::NameProperty).toString(), QStringLiteral("Zed Zimmer"));
    QCOMPARE(contact->customProperty(AbstractContact::EmailProperty).toString(), QStringLiteral("zed@example.org"));
    QCOMPARE(QDir(second.path()).entryList(QDir::Files), QStringList{QStringLiteral("single.vcf")});
}

void VCardSourceTest::deleteContactRemovesOnlyThatContact()
{
    const QString ann = path(QStringLiteral("ann.vcf"));
    QVERIFY(VCardTestFiles::write(ann, VCardTestFiles::card(QStringLiteral("Ann"))));
    const QString exported = path(QStringLiteral("export.vcf"));
    const QByteArray bob = VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("b"));
    const QByteArray cy = VCardTestFiles::card(QStringLiteral("Cy"));
    const QByteArray dee = VCardTestFiles::card(QStringLiteral("Dee"), QStringLiteral("d"));
    // The file mixes cards with and without UID so that removing the first one shifts the others.
    // Cy is named by content and must keep that name even though the card now starts at another
    // place in the file.
    QVERIFY(VCardTestFiles::write(exported, bob + cy + dee));
    startSource();
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);

    QVERIFY(m_source->deleteContact(fileUri(ann)));
    QVERIFY(!QFile::exists(ann));
    QVERIFY(m_source->deleteContact(uidUri(folder(), QStringLiteral("b"))));
    // The remaining cards are compared byte for byte, so removing one may not reformat, reorder or
    // complete the others.
    QCOMPARE(VCardTestFiles::read(exported), cy + dee);
    // Announced as soon as written, and never again by the rescans the writes cause.
    QCOMPARE(removed.count(), 2);
    QCOMPARE(m_monitor->contacts().keys(), sorted({uidUri(folder(), QStringLiteral("d")), contentUri(folder(), cy)}));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("eve.vcf")), VCardTestFiles::card(QStringLiteral("Eve"))));
    QTRY_COMPARE(m_monitor->contacts().size(), 3);
    QCOMPARE(removed.count(), 2);
    // The cards that stayed in the export moved forward when Bob's was cut out. That must not be
    // reported as a change, since their content and file are the same.
    QCOMPARE(changed.count(), 0);

    // The URI no longer names a card, so the call is refused and the file is left untouched. A
    // second delete must not fall on whichever card took the first one's place.
    QVERIFY(!m_source->deleteContact(uidUri(folder(), QStringLiteral("b"))));
    QCOMPARE(VCardTestFiles::read(exported), cy + dee);
}

void VCardSourceTest::setCustomPropertyRewritesOnlyThatProperty()
{
    const QString exported = path(QStringLiteral("export.vcf"));
    const QByteArray bob = VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("b"));
    const QByteArray cy = VCardTestFiles::card(QStringLiteral("Cy"), QStringLiteral("c"));
    QVERIFY(VCardTestFiles::write(exported, bob + cy));
    startSource();
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);
    const QString uri = uidUri(folder(), QStringLiteral("c"));
    // The cast goes from the general contact to the editable interface, and a null result means
    // that the contact cannot be edited. The name is changed on the contact itself, which passes
    // the change on to the file.
    auto *const contact = dynamic_cast<AbstractEditableContact *>(m_monitor->contacts().value(uri).data());
    QVERIFY(contact);

    QVERIFY(contact->setCustomProperty(AbstractContact::NameProperty, QStringLiteral("Cyrus Ü")));
    QByteArray expected = cy;
    // The expected card is made from the old one by swapping one line, so anything else the edit
    // touched would show, be it order, line ends or the neighbouring card. The name has a letter
    // beyond ASCII to check that it is written as UTF-8.
    expected.replace("FN:Cy\r\n", "FN:Cyrus Ü\r\n");
    QCOMPARE(VCardTestFiles::read(exported), bob + expected);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), uri);
    QCOMPARE(changed.first().last().value<AbstractContact::Ptr>()->customProperty(AbstractContact::NameProperty).toString(),
             QStringLiteral("Cyrus Ü"));
}

void VCardSourceTest::editingACardAnotherProgramChangedKeepsBothChanges()
{
    const QString shared = path(QStringLiteral("shared.vcf"));
    const QByteArray bob = VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("b"));
    QVERIFY(VCardTestFiles::write(shared, VCardTestFiles::card(QStringLiteral("Ann"), QStringLiteral("a")) + bob));
    startSource();
    const QString uri = uidUri(folder(), QStringLiteral("a"));
    for (int round = 1; round <= 3; ++round) {
        // Only the source holds the contact: the change the edit finds replaces it.
        auto *const contact = dynamic_cast<AbstractEditableContact *>(m_monitor->contacts().value(uri).data());
        QVERIFY(contact);
        // The other program changes the card, and the edit comes before the source looked.
        const QByteArray theirs = "TEL:+41 79 555 0" + QByteArray::number(round) + "\r\n";
        // The text replaced occurs only where Ann's card ends and Bob's begins, so the phone
        // number goes into Ann's card alone. Round 1 adds "TEL:+41 79 555 01" and the later rounds
        // add theirs after it. Both files are given as bytes, without the source taking part.
        QVERIFY(replaceRaw(shared, VCardTestFiles::read(shared).replace("END:VCARD\r\nBEGIN", QByteArray(theirs + "END:VCARD\r\nBEGIN"))));
        const QString ours = QStringLiteral("Ann %1").arg(round);
        // The event loop has not run since the file was replaced, so the source still holds the
        // older card. Writing that one back with a new name would lose the phone number, hence the
        // edit has to start from what the file holds now.
        QVERIFY(contact->setCustomProperty(AbstractContact::NameProperty, ours));

        const QByteArray written = VCardTestFiles::read(shared);
        QVERIFY2(written.contains(QByteArray("FN:" + ours.toUtf8() + "\r\n")), written.constData());
        QVERIFY2(written.contains(theirs), written.constData());
        QVERIFY(written.endsWith(bob));
        // The new name has to be visible without a rescan, and under the same URI. The next round
        // fetches its contact from this list again and depends on that.
        QCOMPARE(m_monitor->contacts().value(uri)->customProperty(AbstractContact::NameProperty).toString(), ours);
    }
    QCOMPARE(s_warnings, QStringList());
}

void VCardSourceTest::refusedValuesAreNamedInTheWarning_data()
{
    QTest::addColumn<bool>("edit"); // else a new contact
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("problem");

    // The three kinds of bad value are tried both on an edit and on a new contact, since the
    // wording of the warning differs but the problem named is the same. With the row for the
    // unknown key this gives seven rows.
    for (const bool edit : {false, true}) {
        const char *const change = edit ? "edit" : "new contact";
        // 2001 was no leap year, so the text has the form of a date but names a day that does not
        // exist. A check of the pattern alone would let it pass.
        QTest::addRow("%s, a birthday that is no date", change)
            << edit << AbstractContact::BirthdayProperty << QVariant(QStringLiteral("2001-02-29"))
            << QStringLiteral("the value of \"birthday\" is not a date");
        // Written as it stands, the value would end its line after "xmpp:a", and "EMAIL:b" would
        // begin a line of its own and so become another property of the card. The line break is
        // refused for that reason.
        QTest::addRow("%s, a line break in a URI", change)
            << edit << AbstractContact::AllImppProperty << QVariant(QStringList{QStringLiteral("xmpp:a\nEMAIL:b")})
            << QStringLiteral("the value of \"all-impp\" holds a control character");
        QTest::addRow("%s, a picture of text", change)
            << edit << AbstractContact::PictureProperty << QVariant(QStringLiteral("not an image"))
            << QStringLiteral("the value of \"picture\" is neither an image nor a URL");
    }
    QTest::newRow("edit, a key no property holds") << true << QStringLiteral("no-such-key") << QVariant(QStringLiteral("x"))
                                                   << QStringLiteral("no vCard property holds \"no-such-key\"");
}

void VCardSourceTest::refusedValuesAreNamedInTheWarning()
{
    QFETCH(bool, edit);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, problem);
    const QString ann = path(QStringLiteral("ann.vcf"));
    const QByteArray card = VCardTestFiles::card(QStringLiteral("Ann"));
    QVERIFY(VCardTestFiles::write(ann, card));
    startSource();

    if (edit) {
        const QString uri = fileUri(ann);
        auto *const contact = dynamic_cast<AbstractEditableContact *>(m_monitor->contacts().value(uri).data());
        QVERIFY(contact);
        QVERIFY(!contact->setCustomProperty(key, value));
        // The whole list is compared, so a refused value gives one warning and no second one from
        // a later step. It names the contact by its URI, then the problem.
        QCOMPARE(s_warnings, QStringList{QStringLiteral("Cannot change \"%1\": %2").arg(uri, problem)});
    } else {
        QVERIFY(!m_source->addContact({{AbstractContact::NameProperty, QStringLiteral("Bob")}, {key, value}}));
        QCOMPARE(s_warnings, QStringList{QStringLiteral("Cannot add a contact: ") + problem});
    }
    // A refusal must come before anything is written: neither a file for the contact that was not
    // added nor any change to the existing card may remain.
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("ann.vcf")});
    QCOMPARE(VCardTestFiles::read(ann), card);
}

void VCardSourceTest::pathsOutsideTheFoldersAreRefused_data()
{
    // In "file": {folder} the configured folder, {beside} a folder beside it, {name} that folder's name.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("scheme");
    // The path begins with the configured folder as text but leaves it through the dots. Temporary
    // folders are made next to each other, so the result is the real file of the victim, and
    // comparing the beginning of the path would not be enough.
    QTest::newRow("dot-dot out of the folder") << QStringLiteral("{folder}/../{name}/victim.vcf") << QStringLiteral("vcard");
    QTest::newRow("link inside pointing out") << QStringLiteral("{folder}/link.vcf") << QStringLiteral("vcard");
    QTest::newRow("file outside") << QStringLiteral("{beside}/victim.vcf") << QStringLiteral("vcard");
    // The file is a listed contact here and just the scheme is wrong, so the refusal has to come
    // from the scheme and not from the place of the file.
    QTest::newRow("another scheme") << QStringLiteral("{folder}/mine.vcf") << QStringLiteral("file");
    QTest::newRow("file without .vcf inside") << QStringLiteral("{folder}/notes.txt") << QStringLiteral("vcard");
    QTest::newRow("hidden file inside") << QStringLiteral("{folder}/.hidden.vcf") << QStringLiteral("vcard");
}

void VCardSourceTest::pathsOutsideTheFoldersAreRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, scheme);

    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.vcf"));
    const QByteArray card = VCardTestFiles::card(QStringLiteral("Victim"));
    QVERIFY(VCardTestFiles::write(victim, card));
    // Files that lie in the folder and must come through unchanged. The first is listed, while the
    // other two are not contacts by the rules of the listing and so cannot be deleted through a
    // URI either.
    const QStringList inside{QStringLiteral("mine.vcf"), QStringLiteral("notes.txt"), QStringLiteral(".hidden.vcf")};
    for (const QString &name : inside) {
        QVERIFY(VCardTestFiles::write(path(name), card));
    }
    QVERIFY(QFile::link(victim, path(QStringLiteral("link.vcf"))));
    startSource();
    // The link pointing out of the folder is missing from the list, as are the hidden file and the
    // text file. The URIs tried below are therefore built by hand.
    QCOMPARE(m_monitor->contacts().keys(), QStringList{fileUri(path(QStringLiteral("mine.vcf")))});

    file.replace(QLatin1String("{folder}"), m_dir->path())
        .replace(QLatin1String("{beside}"), outside.path())
        .replace(QLatin1String("{name}"), QFileInfo(outside.path()).fileName());
    // In the form of URIs relative to the folder, and in the absolute form of earlier versions.
    QStringList uris{QStringLiteral("vcard:") + QString::fromLatin1(QUrl::toPercentEncoding(file, QByteArrayLiteral("/")))};
    // uriBelow() needs a path that begins with the root, so the file lying elsewhere is tried in
    // the absolute form only. The row with the dots passes this check and is tried in both forms.
    if (file.startsWith(m_dir->path())) {
        uris.append(uriBelow(m_dir->path(), file));
    }
    for (QString uri : qAsConst(uris)) {
        // The copy taken by the loop can be altered freely. Everything before the first colon is
        // the scheme, so "vcard:x/mine.vcf" becomes "file:x/mine.vcf" in the row with another
        // scheme and stays as it is in the others.
        uri.replace(0, uri.indexOf(QLatin1Char(':')), scheme);
        QVERIFY(!m_source->deleteContact(uri));
        // The refusal is reported with the URI that was asked for, once each. The two forms of a
        // URI differ as text, and the quotes around them keep their warnings apart.
        QCOMPARE(warningsNaming(uri), 1);
    }
    QCOMPARE(VCardTestFiles::read(victim), card);
    for (const QString &name : inside) {
        QCOMPARE(VCardTestFiles::read(path(name)), card);
    }
    // The link too has to be there still: deleting it would leave the victim whole, and yet it
    // would have changed a folder entry that is not a contact.
    QVERIFY(QFileInfo(path(QStringLiteral("link.vcf"))).isSymLink());
}

// The place of a file is checked when a change is made and not just when it is listed. The contact
// was fetched while the path was a regular file, and both the edit through it and the delete by
// its URI come after the swap.
void VCardSourceTest::editingALinkSwappedOutsideIsRefused()
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.vcf"));
    const QByteArray victimCard = VCardTestFiles::card(QStringLiteral("Victim"));
    QVERIFY(VCardTestFiles::write(victim, victimCard));
    const QString ann = path(QStringLiteral("ann.vcf"));
    QVERIFY(VCardTestFiles::write(ann, VCardTestFiles::card(QStringLiteral("Ann"))));
    startSource();
    const AbstractContact::Ptr contact = m_monitor->contacts().value(fileUri(ann));
    QVERIFY(contact);

    // After listing, the file is swapped for a link to a file outside.
    QVERIFY(QFile::remove(ann));
    QVERIFY(QFile::link(victim, ann));
    // Following the link would rewrite a file outside the folder. Replacing the link by a new file
    // would leave the victim alone but lose the link, so the test also checks that the path is
    // still a link at the end.
    QVERIFY(!dynamic_cast<AbstractEditableContact *>(contact.data())->setCustomProperty(AbstractContact::NameProperty, QStringLiteral("Mallory")));
    QVERIFY(!m_source->deleteContact(fileUri(ann)));
    QCOMPARE(VCardTestFiles::read(victim), victimCard);
    QVERIFY(QFileInfo(ann).isSymLink());
}

void VCardSourceTest::badFilesAreSkippedWithOneWarning()
{
    const QByteArray ann = VCardTestFiles::card(QStringLiteral("Ann"));
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i) {
        // A fixed pattern in place of random bytes, so the content is the same in each run and a
        // failure can be repeated. The values run from 0 to 250 and so include bytes beyond ASCII.
        garbage[i] = char((i * 7919) % 251);
    }
    QByteArray truncated = VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("b")) + VCardTestFiles::card(QStringLiteral("Cut"));
    // Cuts the last line off the second card. Bob's card before it is complete and has to be
    // listed all the same, with one warning for the file as a whole.
    truncated.chop(QByteArrayLiteral("END:VCARD\r\n").size());
    const QMap<QString, QByteArray> files{{path(QStringLiteral("ann.vcf")), ann},
                                          {path(QStringLiteral("garbage.vcf")), garbage},
                                          {path(QStringLiteral("truncated.vcf")), truncated},
                                          {path(QStringLiteral("locked/unreadable.vcf")), ann},
                                          {path(QStringLiteral("closed/inside.vcf")), ann}};
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QVERIFY(VCardTestFiles::write(it.key(), it.value()));
    }
    // Write permission alone keeps the file from being read, and on the folder below it also keeps
    // the names in it from being listed. The two cases differ: one fails at a file, the other at a
    // folder.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("locked/unreadable.vcf")), QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("closed")), QFileDevice::WriteOwner));
    // Asks whether the permissions have any effect on this process. For a privileged user, as in
    // many containers, they have none, and then the two locked cards are expected in the listing
    // and no warning about them is.
    const bool permissionsHold = ::access(QFile::encodeName(path(QStringLiteral("locked/unreadable.vcf"))).constData(), R_OK) != 0;

    startSource();
    QStringList expected{fileUri(path(QStringLiteral("ann.vcf"))), uidUri(folder(), QStringLiteral("b"))};
    if (!permissionsHold) {
        // Running with privileges that read everything.
        expected.append(fileUri(path(QStringLiteral("closed/inside.vcf"))));
        expected.append(fileUri(path(QStringLiteral("locked/unreadable.vcf"))));
    }
    QCOMPARE(m_monitor->contacts().keys(), sorted(expected));
    QCOMPARE(warningsNaming(path(QStringLiteral("garbage.vcf"))), 1);
    QCOMPARE(warningsNaming(path(QStringLiteral("truncated.vcf"))), 1);
    QCOMPARE(warningsNaming(path(QStringLiteral("ann.vcf"))), 0);
    if (permissionsHold) {
        QCOMPARE(warningsNaming(path(QStringLiteral("locked/unreadable.vcf"))), 1);
        // The warning names the folder, since the file inside cannot even be seen.
        QCOMPARE(warningsNaming(path(QStringLiteral("closed"))), 1);
    }

    // A rescan warns no more about the same unchanged files.
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    const int warnings = s_warnings.size();
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("dee.vcf")), VCardTestFiles::card(QStringLiteral("Dee"))));
    QTRY_COMPARE(added.count(), 1);
    // The new file made the source go over the folder again, past the same bad files. The count
    // stays as it was, so a warning belongs to a file's content and is not repeated at each pass.
    QCOMPARE(s_warnings.size(), warnings);

    // The folder comes first, because the file inside it cannot be reached until the folder may be
    // entered. Without the permissions given back, the contents could not be compared here and the
    // temporary folder could not be removed in cleanup().
    QVERIFY(QFile::setPermissions(path(QStringLiteral("closed")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile::setPermissions(it.key(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(VCardTestFiles::read(it.key()), it.value());
    }
}

void VCardSourceTest::aFileBeyondTheMemoryLimitGivesOneWarning()
{
    const QByteArray ann = VCardTestFiles::card(QStringLiteral("Ann"));
    QByteArray many;
    for (int i = 0; i < 100; ++i) {
        many += VCardTestFiles::card(QStringLiteral("Person %1").arg(i));
    }
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("ann.vcf")), ann));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("many.vcf")), many));
    // The store is used without a source around it because the memory limit is set on it, and that
    // has to happen before start() begins to read.
    VCardStore store(VCardFolders({folder()}), VCardStore::Watching::On);
    // Room for Ann and half the others, whose file is smaller than that.
    const qint64 limit = VCardMemory::cost(ann.size(), 1) + 50 * VCardMemory::PerCard;
    // Shows that the number of cards decides here and not the size of the file: by its bytes alone
    // it would fit below the limit, but a hundred cards at VCardMemory::PerCard each come to more
    // than the fifty allowed for.
    QVERIFY(many.size() < limit);
    store.setMemoryLimit(limit);
    QSignalSpy loaded(&store, &VCardStore::loaded);
    store.start();
    QVERIFY(loaded.wait());
    QCOMPARE(names(store.contacts()), QStringList{QStringLiteral("Ann")});
    QCOMPARE(s_warnings.size(), 1);
    QCOMPARE(warningsNaming(path(QStringLiteral("many.vcf"))), 1);
    QVERIFY2(s_warnings.first().contains(QLatin1String("100 cards")), qPrintable(s_warnings.first()));

    // The rescans read it again, and do not warn again.
    QSignalSpy added(&store, &VCardStore::contactAdded);
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("bob.vcf")), VCardTestFiles::card(QStringLiteral("Bob"))));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(names(store.contacts()), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    // Bob fits beside Ann, so the limit keeps out the big file and not what comes after it. The
    // warning about that file was given once and is not repeated by the rescan.
    QCOMPARE(s_warnings.size(), 1);
}

void VCardSourceTest::filesBeyondTheMemoryLimitAreReported()
{
    constexpr int Files = 30;
    constexpr int Room = 10;
    qint64 each = 0;
    for (int i = 0; i < Files; ++i) {
        // The number is padded to two digits, as in "Person 07", so that all cards have the same
        // length and cost. The cost of the last one then holds for each of them, and ten times
        // that cost is room for exactly ten.
        const QByteArray card = VCardTestFiles::card(QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0')));
        each = VCardMemory::cost(card.size(), 1);
        QVERIFY(VCardTestFiles::write(path(QStringLiteral("book/%1.vcf").arg(i)), card));
    }
    VCardStore store(VCardFolders({folder()}), VCardStore::Watching::On);
    store.setMemoryLimit(Room * each);
    QSignalSpy loaded(&store, &VCardStore::loaded);
    store.start();
    QVERIFY(loaded.wait());
    QCOMPARE(store.contacts().size(), Room);
    QCOMPARE(s_warnings.size(), 1);
    // Both places of %1 are filled by the one argument, as each file holds one card: "20 vCard
    // files with 20 cards are not read".
    QVERIFY2(s_warnings.first().startsWith(QStringLiteral("%1 vCard files with %1 cards are not read").arg(Files - Room)),
             qPrintable(s_warnings.first()));

    // A file gone leaves room for one of the others.
    QSignalSpy added(&store, &VCardStore::contactAdded);
    QSignalSpy removed(&store, &VCardStore::contactRemoved);
    // Which ten files were read is left open, so the file to remove is asked from a contact that
    // is listed. Removing one of the unread files would free no room.
    QVERIFY(QFile::remove(store.contacts().first()->customProperty(AbstractContact::VCardFileProperty).toString()));
    QTRY_COMPARE(added.count(), 1);
    // One contact leaves and one of the files passed over moves up, so the size of the list is the
    // same again. The number left out has gone from 20 to 19, and this new number is worth another
    // warning.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(store.contacts().size(), Room);
    QCOMPARE(s_warnings.size(), 2);
    QVERIFY2(s_warnings.last().startsWith(QStringLiteral("%1 vCard files with %1 cards are not read").arg(Files - Room - 1)),
             qPrintable(s_warnings.last()));
}

void VCardSourceTest::contactsAnswerTheirPictures()
{
    QImage image(5, 7, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(image.save(&buffer, "PNG"));
    const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n";
    const QByteArray tail = "END:VCARD\r\n";
    // Correct base64 of something that is no picture, so the property is read without trouble and
    // fails just when the image is decoded. It stands before the real photo in one card and alone
    // in another.
    const QByteArray noImage = "PHOTO;ENCODING=b:" + QByteArray("not an image").toBase64() + "\r\n";
    const QString inlinePhoto = path(QStringLiteral("inline.vcf"));
    const QString uriPhoto = path(QStringLiteral("uri.vcf"));
    const QString noPicture = path(QStringLiteral("none.vcf"));
    // The first photo that decodes is the picture.
    QVERIFY(VCardTestFiles::write(inlinePhoto, head + noImage + "PHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64() + "\r\n" + tail));
    // A photo given by address is answered as the URL itself and not as an image, so the type of
    // the value tells the two apart.
    QVERIFY(VCardTestFiles::write(uriPhoto, head + "PHOTO;VALUE=uri:http://example.org/a.png\r\n" + tail));
    QVERIFY(VCardTestFiles::write(noPicture, head + noImage + tail));
    startSource();
    const auto contacts = m_monitor->contacts();
    QCOMPARE(contacts.size(), 3);

    const AbstractContact::Ptr withImage = contacts.value(fileUri(inlinePhoto));
    QVERIFY(withImage);
    // Asked twice, because the second answer has to be as good as the first even if the source
    // keeps or drops something in between.
    for (int request = 0; request < 2; ++request) {
        const QVariant picture = withImage->customProperty(AbstractContact::PictureProperty);
        QCOMPARE(picture.userType(), int(QMetaType::QImage));
        // Images of different pixel formats do not compare as equal, and a decoded PNG may come in
        // another format than the one it was saved from. Both sides are therefore brought to
        // RGB32.
        QCOMPARE(picture.value<QImage>().convertToFormat(QImage::Format_RGB32), image);
    }
    QCOMPARE(withImage->customProperty(AbstractContact::NameProperty).toString(), QStringLiteral("Ann"));
    QCOMPARE(contacts.value(fileUri(uriPhoto))->customProperty(AbstractContact::PictureProperty),
             QVariant(QUrl(QStringLiteral("http://example.org/a.png"))));
    // An invalid value and not an empty image is the answer for a card whose photos do not decode.
    QVERIFY(!contacts.value(fileUri(noPicture))->customProperty(AbstractContact::PictureProperty).isValid());
}

void VCardSourceTest::photosStayInTheFilesOfCardsAloneInThem()
{
    // Bitmaps of one size take the same bytes whatever their colours.
    const auto photoOf = [](Qt::GlobalColor colour, QImage *image) -> QByteArray {
        *image = QImage(16, 16, QImage::Format_RGB32);
        image->fill(colour);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        image->save(&buffer, "BMP");
        QByteArray line = "PHOTO;ENCODING=b;TYPE=BMP:" + bmp.toBase64();
        // Folds the line as vCards do. The first piece has 75 characters, then a line break and a
        // space go in at position 75. That space stands at 77 and the next fold is at 151, so each
        // later line has 74 characters with its space, and none is longer than 75.
        for (int fold = 75; fold < line.size(); fold += 76) {
            line.insert(fold, "\r\n ");
        }
        return line + "\r\n";
    };
    QImage blue;
    QImage red;
    const QByteArray bluePhoto = photoOf(Qt::blue, &blue);
    const QByteArray redPhoto = photoOf(Qt::red, &red);
    // Equal sizes are a condition for the last part of the test: when the photos are swapped the
    // size of the file stays the same, so the swap cannot be noticed by that alone.
    QCOMPARE(redPhoto.size(), bluePhoto.size());
    const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:p\r\nFN:Pat\r\n";
    const QByteArray tail = "EMAIL:pat@example.org\r\nEND:VCARD\r\n";
    const QString file = path(QStringLiteral("pat.vcf"));
    QVERIFY(VCardTestFiles::write(file, head + bluePhoto + tail));
    VCardStore store(VCardFolders({folder()}), VCardStore::Watching::On);
    // Room for the card and its edits, not for its photo.
    const int room = head.size() + tail.size() + 64;
    // Makes sure that the limit set below is really too small for the photo. If it were not, the
    // test would pass even with the photo held in memory.
    QVERIFY(room < bluePhoto.size());
    store.setMemoryLimit(VCardMemory::cost(room, 1));
    QSignalSpy loaded(&store, &VCardStore::loaded);
    store.start();
    QVERIFY(loaded.wait());
    // A file counted with its photo would be over the limit and give a warning, so the absence of
    // one shows that the photo was left out of the account.
    QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join(QLatin1Char('\n'))));
    const QString uri = uidUri(folder(), QStringLiteral("p"));
    const AbstractContact::Ptr pat = store.contacts().value(uri);
    QVERIFY(pat);
    QCOMPARE(pat->customProperty(AbstractContact::PictureProperty).value<QImage>().convertToFormat(QImage::Format_RGB32), blue);
    // The full text of the card has its photo again, with the folded lines as written. Callers
    // therefore do not notice that this part comes from the file.
    QCOMPARE(pat->customProperty(AbstractContact::VCardProperty).toString(), QString::fromUtf8(head + bluePhoto + tail));
    QCOMPARE(pat->customProperty(AbstractContact::EmailProperty).toString(), QStringLiteral("pat@example.org"));

    // An edit keeps the photo in the file.
    QSignalSpy changed(&store, &VCardStore::contactChanged);
    // The edit has just the text without the photo in memory, yet it has to write the whole card.
    // The photo is looked for in the written file with its folds, byte for byte.
    QVERIFY(static_cast<VCardContact *>(pat.data())->setCustomProperty(AbstractContact::NameProperty, QStringLiteral("Pat Lee")));
    const QByteArray written = VCardTestFiles::read(file);
    QVERIFY2(written.contains(bluePhoto) && written.contains("FN:Pat Lee\r\n"), written.constData());
    QTRY_COMPARE(changed.count(), 1);
    // Taking the entry out of the spy resets its count, so that the one expected after the swap
    // below is the next change and not this one.
    const AbstractContact::Ptr edited = changed.takeFirst().last().value<AbstractContact::Ptr>();
    QCOMPARE(edited->customProperty(AbstractContact::PictureProperty).value<QImage>().convertToFormat(QImage::Format_RGB32), blue);

    // Another program swaps the photo for one of the same size: the card held no longer
    // answers for the file, and the changed card takes its place.
    QVERIFY(VCardTestFiles::write(file, VCardTestFiles::read(file).replace(bluePhoto, redPhoto)));
    // Checked before the event loop runs, while the store still lists this contact. It must not
    // answer with red, which belongs to the changed card, and it no longer has blue, so the value
    // is invalid.
    QVERIFY(!edited->customProperty(AbstractContact::PictureProperty).isValid());
    QTRY_COMPARE(changed.count(), 1);
    const AbstractContact::Ptr swapped = changed.first().last().value<AbstractContact::Ptr>();
    QCOMPARE(swapped->customProperty(AbstractContact::PictureProperty).value<QImage>().convertToFormat(QImage::Format_RGB32), red);
}

void VCardSourceTest::deletingACardKeepsTheUrisOfTheOthers_data()
{
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<int>("deleted");
    const QStringList three{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cy")};
    QTest::newRow("the first") << three << 0;
    QTest::newRow("the middle one") << three << 1;
    // Two cards with the same bytes have the same content UID, so the second one needs an addition
    // to its URI. The test below works out which of the two URIs disappears.
    QTest::newRow("one of equal cards") << QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Ann")} << 0;
}

void VCardSourceTest::deletingACardKeepsTheUrisOfTheOthers()
{
    QFETCH(QStringList, cards);
    QFETCH(int, deleted);
    const QString exported = path(QStringLiteral("export.vcf"));
    QByteArray data;
    for (const QString &name : qAsConst(cards)) {
        data += VCardTestFiles::card(name);
    }
    QVERIFY(VCardTestFiles::write(exported, data));
    startSource();
    QStringList before = m_monitor->contacts().keys();
    QCOMPARE(before.size(), cards.size());
    const QString uri = contentUri(folder(), VCardTestFiles::card(cards.at(deleted)));
    QVERIFY(before.contains(uri));

    QVERIFY(m_source->deleteContact(uri));
    QByteArray expected = data;
    // The expected file lacks the first card with these bytes. With equal cards it makes a
    // difference which one is cut out, as Bob stands between them: "Ann Bob Ann" has to become
    // "Bob Ann".
    expected.remove(expected.indexOf(VCardTestFiles::card(cards.at(deleted))), VCardTestFiles::card(cards.at(deleted)).size());
    QCOMPARE(VCardTestFiles::read(exported), expected);
    // Equal cards cannot be told apart: the URI of the last of them goes.
    const int last = int(cards.lastIndexOf(cards.at(deleted)));
    // With distinct cards the last index is the deleted one, and its own URI goes. With Ann, Bob,
    // Ann and index 0 deleted, the last index is 2 and the count 2, so the URI that goes is the
    // one ending in "-2", and the Ann that is left answers to the plain one.
    before.removeOne(last == deleted ? uri : uri + QStringLiteral("-") + QString::number(cards.count(cards.at(deleted))));
    QCOMPARE(m_monitor->contacts().keys(), before);
    // So does a new source.
    m_monitor.reset();
    m_source.reset();
    // The remaining URIs must be those a source finds with no memory of the delete. If the running
    // source had kept other names, the contacts would change theirs at the next start.
    startSource();
    QCOMPARE(m_monitor->contacts().keys(), before);
}

void VCardSourceTest::editingACardWithoutUidKeepsItsUri()
{
    const QString exported = path(QStringLiteral("export.vcf"));
    const QByteArray ann = VCardTestFiles::card(QStringLiteral("Ann"));
    const QByteArray bob = VCardTestFiles::card(QStringLiteral("Bob"));
    QVERIFY(VCardTestFiles::write(exported, ann + bob));
    startSource();
    const QStringList before = m_monitor->contacts().keys();
    const QString uri = contentUri(folder(), ann);
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);

    // Two edits in a row, because the URI was made from the content and the content is different
    // after the first. The second one has to find the card under the same URI although its hash no
    // longer fits.
    for (const QString &name : {QStringLiteral("Ann Smith"), QStringLiteral("Ann Jones")}) {
        auto *const contact = dynamic_cast<AbstractEditableContact *>(m_monitor->contacts().value(uri).data());
        QVERIFY(contact);
        QVERIFY(contact->setCustomProperty(AbstractContact::NameProperty, name));
        QCOMPARE(m_monitor->contacts().keys(), before);
        QCOMPARE(m_monitor->contacts().value(uri)->customProperty(AbstractContact::NameProperty).toString(), name);
        QCOMPARE(changed.last().first().toString(), uri);
    }
    QCOMPARE(changed.count(), 2);
    // The card carries its name from the first edit on.
    const QByteArray written = VCardTestFiles::read(exported);
    QVERIFY(written.endsWith(bob));
    // One UID line in the whole file means two things: the second edit did not add another, and
    // Bob's card, which was not edited, did not get one.
    QCOMPARE(written.count("UID:"), 1);
    // The part after "uid=" is decoded back into the UID. Writing exactly this one into the card
    // is what keeps the URI stable, as from then on the card is named by its own UID.
    QVERIFY(written.contains(QByteArray("UID:" + QUrl::fromPercentEncoding(uri.mid(uri.indexOf(QLatin1String("uid=")) + 4).toLatin1()).toLatin1() + "\r\n")));
}

void VCardSourceTest::renamingAFileKeepsTheUriOfItsCard()
{
    const QString ann = path(QStringLiteral("work/ann.vcf"));
    QVERIFY(VCardTestFiles::write(ann, VCardTestFiles::card(QStringLiteral("Ann"), QStringLiteral("uid-ann"))));
    startSource();
    const QStringList uris = m_monitor->contacts().keys();
    QCOMPARE(uris.size(), 1);
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);

    const QString renamed = path(QStringLiteral("work/ann-smith.vcf"));
    QVERIFY(QFile::rename(ann, renamed));
    // The URI does not change with the rename, so waiting for new keys would not work. The file
    // that the contact names is what shows that the source has noticed.
    QTRY_COMPARE(m_monitor->contacts().value(uris.first())->customProperty(AbstractContact::VCardFileProperty).toString(), renamed);
    QCOMPARE(m_monitor->contacts().keys(), uris);

    // Another human saved under the old name is another contact.
    QVERIFY(VCardTestFiles::write(ann, VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("uid-bob"))));
    QTRY_COMPARE(m_monitor->contacts().size(), 2);
    const QMap<QString, QString> byName = urisByName(m_monitor->contacts());
    // The name ann.vcf now belongs to Bob's card, but the UID and not the file name decides who is
    // who. Ann keeps the URI she had before the rename.
    QCOMPARE(byName.value(QStringLiteral("Ann")), uris.first());
    QVERIFY(byName.value(QStringLiteral("Bob")) != uris.first());
    // Nobody was removed at any point, so the rename did not show as one contact leaving and
    // another one coming.
    QCOMPARE(removed.count(), 0);
}

void VCardSourceTest::theSameFolderReachedAnyWayGivesTheSameUris_data()
{
    QTest::addColumn<QString>("configured");
    QTest::newRow("its real path") << QStringLiteral("real/book");
    // The link has a name of its own, and yet the URIs have to begin with "book", the name of the
    // folder it leads to.
    QTest::newRow("a symbolic link") << QStringLiteral("link");
    QTest::newRow("a trailing slash") << QStringLiteral("real/book/");
    QTest::newRow("a dot") << QStringLiteral("real/./book");
    QTest::newRow("a dot-dot") << QStringLiteral("real/book/work/..");
    // Here the order of resolving matters. The link leads to "real/book/work", so ".." after it is
    // "real/book". Shortening the text first would drop both parts and give the temporary folder,
    // which holds other things.
    QTest::newRow("a dot-dot after a link") << QStringLiteral("deep-link/..");
}

void VCardSourceTest::theSameFolderReachedAnyWayGivesTheSameUris()
{
    QFETCH(QString, configured);
    const QString book = path(QStringLiteral("real/book"));
    const QByteArray cy = VCardTestFiles::card(QStringLiteral("Cy"));
    QVERIFY(VCardTestFiles::write(book + QStringLiteral("/work/ann.vcf"), VCardTestFiles::card(QStringLiteral("Ann"), QStringLiteral("uid-ann"))));
    QVERIFY(VCardTestFiles::write(book + QStringLiteral("/bob.vcf"), VCardTestFiles::card(QStringLiteral("Bob"))));
    QVERIFY(VCardTestFiles::write(book + QStringLiteral("/export.vcf"), cy + VCardTestFiles::card(QStringLiteral("Dee"))));
    QVERIFY(QFile::link(book, path(QStringLiteral("link"))));
    // Points at a folder inside the book, with a slash at its end, so that going up from the link
    // arrives somewhere else than going up from where the link lies.
    QVERIFY(QFile::link(book + QStringLiteral("/work/"), path(QStringLiteral("deep-link"))));
    qputenv(PathVariable, (m_dir->path() + QLatin1Char('/') + configured).toUtf8());

    startSource();
    const QMap<QString, AbstractContact::Ptr> contacts = m_monitor->contacts();
    QCOMPARE(contacts.size(), 4);
    // The expected URIs are written out and do not depend on the row. They cover the three ways to
    // name a card: by its UID, by its file and by its content.
    QVERIFY(contacts.contains(QStringLiteral("vcard:book/work?uid=uid-ann")));
    QVERIFY(contacts.contains(QStringLiteral("vcard:book/bob.vcf")));
    QVERIFY(contacts.contains(QStringLiteral("vcard:book?uid=") + QString::fromLatin1(QUrl::toPercentEncoding(contentUid(cy)))));
    for (const AbstractContact::Ptr &contact : contacts) {
        const QString file = contact->customProperty(AbstractContact::VCardFileProperty).toString();
        // The file of a contact is given by its real path even when the configuration went through
        // a link, so a path equals its own canonical form.
        QCOMPARE(QFileInfo(file).canonicalFilePath(), file);
        QVERIFY(file.startsWith(book + QLatin1Char('/')));
    }
}

void VCardSourceTest::aFreshSyncIntoNewFileNamesKeepsTheUris()
{
    constexpr int Cards = 20;
    for (int i = 0; i < Cards; ++i) {
        QVERIFY(VCardTestFiles::write(path(QStringLiteral("sync/card-%1.vcf").arg(i)),
                                      VCardTestFiles::card(QStringLiteral("Person %1").arg(i), QStringLiteral("uid-%1").arg(i))));
    }
    startSource();
    const QStringList before = m_monitor->contacts().keys();
    QCOMPARE(before.size(), Cards);
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);

    // The new files first, then the old ones go, as a sync does.
    for (int i = 0; i < Cards; ++i) {
        // Each card is written again with the same UID under a random file name. For a while there
        // are two files of one UID in the collection, and the source may not see that as new
        // contacts.
        QVERIFY(VCardTestFiles::write(path(QStringLiteral("sync/%1.vcf").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))),
                                      VCardTestFiles::card(QStringLiteral("Person %1").arg(i), QStringLiteral("uid-%1").arg(i))));
    }
    for (int i = 0; i < Cards; ++i) {
        QVERIFY(QFile::remove(path(QStringLiteral("sync/card-%1.vcf").arg(i))));
    }
    // Each contact changes once, as just its file is another one. With additions and removals at
    // zero below, programs that remember a URI keep their contact through the whole sync.
    QTRY_COMPARE(changed.count(), Cards);
    QCOMPARE(m_monitor->contacts().keys(), before);
    for (const AbstractContact::Ptr &contact : m_monitor->contacts()) {
        QVERIFY(!contact->customProperty(AbstractContact::VCardFileProperty).toString().contains(QLatin1String("card-")));
    }
    QCOMPARE(added.count(), 0);
    QCOMPARE(removed.count(), 0);
}

void VCardSourceTest::movingTheConfiguredFolderKeepsTheUris()
{
    const QString before = path(QStringLiteral("old home/contacts"));
    QVERIFY(VCardTestFiles::write(before + QStringLiteral("/work/ann.vcf"), VCardTestFiles::card(QStringLiteral("Ann"), QStringLiteral("uid-ann"))));
    QVERIFY(VCardTestFiles::write(before + QStringLiteral("/bob.vcf"), VCardTestFiles::card(QStringLiteral("Bob"))));
    QVERIFY(VCardTestFiles::write(before + QStringLiteral("/work/export.vcf"),
                                  VCardTestFiles::card(QStringLiteral("Cy")) + VCardTestFiles::card(QStringLiteral("Dee"))));
    qputenv(PathVariable, before.toUtf8());
    startSource();
    const QMap<QString, QString> listed = urisByName(m_monitor->contacts());
    // Nothing above the configured folder is part of the URI, neither "old home" nor the temporary
    // folder. This is what allows the folder to be moved.
    QCOMPARE(listed.value(QStringLiteral("Ann")), QStringLiteral("vcard:contacts/work?uid=uid-ann"));
    QCOMPARE(listed.value(QStringLiteral("Bob")), QStringLiteral("vcard:contacts/bob.vcf"));
    QCOMPARE(listed.size(), 4);
    // The source and its monitor are let go before the folder moves, so that this is a new start
    // at the new place and not a live change.
    m_monitor.reset();
    m_source.reset();

    const QString after = path(QStringLiteral("new/home/contacts"));
    // Renaming does not create missing folders, so the parent of the new place has to be there
    // first.
    QVERIFY(QDir().mkpath(path(QStringLiteral("new/home"))));
    QVERIFY(QDir().rename(before, after));
    qputenv(PathVariable, after.toUtf8());
    startSource();
    QCOMPARE(urisByName(m_monitor->contacts()), listed);
}

void VCardSourceTest::foldersOfTheSameNameStayApart()
{
    // The second "contacts" takes "contacts-2", so a folder of that name takes the next.
    const QStringList folders{path(QStringLiteral("a/contacts")), path(QStringLiteral("b/contacts")), path(QStringLiteral("c/contacts-2"))};
    for (const QString &configured : folders) {
        // All three cards have the same UID, collection and file name, so they differ in the
        // configured folder alone. The name on the card is the path of that folder, which tells
        // below which URI went to which one.
        QVERIFY(VCardTestFiles::write(configured + QStringLiteral("/work/ann.vcf"), VCardTestFiles::card(configured, QStringLiteral("same"))));
    }
    // A configured file that is no vCard file is not read, and takes no name.
    const QString notes = path(QStringLiteral("x/contacts/notes.txt"));
    // It lies in a folder called "contacts" as well and comes first in the configuration. If it
    // counted, the first real folder would be pushed to "contacts-2".
    QVERIFY(VCardTestFiles::write(notes, VCardTestFiles::card(QStringLiteral("Notes"))));
    qputenv(PathVariable, (notes + QLatin1Char(':') + folders.join(QLatin1Char(':'))).toUtf8());
    startSource();
    const QMap<QString, QString> listed = urisByName(m_monitor->contacts());
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed.value(folders.at(0)), QStringLiteral("vcard:contacts/work?uid=same"));
    QCOMPARE(listed.value(folders.at(1)), QStringLiteral("vcard:contacts-2/work?uid=same"));
    // The name "contacts-2" was given to the second folder already, so the folder really called
    // that gets a number of its own behind it. The result depends on the order of the
    // configuration.
    QCOMPARE(listed.value(folders.at(2)), QStringLiteral("vcard:contacts-2-2/work?uid=same"));
}

void VCardSourceTest::cardsSharingAUidAreAllListed()
{
    // Written in the order opposite to their names.
    const QString bob = path(QStringLiteral("work/b.vcf"));
    const QString ann = path(QStringLiteral("work/a.vcf"));
    // Bob's file is created first but sorts second. If the order of creation or of the directory
    // decided, he could get the URI with the UID. It has to go to Ann, whose file name comes
    // first.
    QVERIFY(VCardTestFiles::write(bob, VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("same"))));
    QVERIFY(VCardTestFiles::write(ann, VCardTestFiles::card(QStringLiteral("Ann"), QStringLiteral("same"))));
    startSource();
    const QString byUid = uidUri(path(QStringLiteral("work")), QStringLiteral("same"));
    QMap<QString, QString> byName = urisByName(m_monitor->contacts());
    QCOMPARE(byName.value(QStringLiteral("Ann")), byUid);
    QCOMPARE(byName.value(QStringLiteral("Bob")), fileUri(bob));

    // Without the first, the other one has the UID to itself.
    QVERIFY(m_source->deleteContact(byUid));
    byName = urisByName(m_monitor->contacts());
    QCOMPARE(byName.keys(), QStringList{QStringLiteral("Bob")});
    // Bob's URI changes from the one by his file to the one by the UID that has become free. The
    // source has already renamed him when deleteContact() returns, as nothing here waits for a
    // rescan.
    QCOMPARE(byName.value(QStringLiteral("Bob")), byUid);
    QVERIFY(!QFile::exists(ann));
}

void VCardSourceTest::changesFindTheCardInWhateverFileHoldsIt()
{
    const QByteArray ann = VCardTestFiles::card(QStringLiteral("Ann"), QStringLiteral("uid-ann"));
    const QByteArray bob = VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("uid-bob"));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("ann.vcf")), ann));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("bob.vcf")), bob));
    startSource();
    const QMap<QString, QString> byName = urisByName(m_monitor->contacts());

    // Another program gathers both into one file, and the source is asked before it looked.
    const QString together = path(QStringLiteral("together.vcf"));
    QVERIFY(VCardTestFiles::write(together, bob + ann));
    QVERIFY(QFile::remove(path(QStringLiteral("ann.vcf"))));
    QVERIFY(QFile::remove(path(QStringLiteral("bob.vcf"))));
    // No event loop has run since the files were moved about, so the source still believes Ann to
    // be in ann.vcf, which is gone. It has to look for her UID in the files as they are now.
    QVERIFY(m_source->deleteContact(byName.value(QStringLiteral("Ann"))));
    QCOMPARE(VCardTestFiles::read(together), bob);
    QCOMPARE(m_monitor->contacts().keys(), QStringList{byName.value(QStringLiteral("Bob"))});
    // In looking for Ann the source also found Bob in his new place, and the contact already says
    // so. His URI has not changed.
    QCOMPARE(m_monitor->contacts().first()->customProperty(AbstractContact::VCardFileProperty).toString(), together);
}

// The source and another program rewrite the same file at the same time. A delete that read the
// file before the other program replaced it, and wrote afterwards, would wipe out the card added
// in between. The source has to notice this and refuse, and no card of the other program may be
// missing at the end.
void VCardSourceTest::aConcurrentWriterLosesNoCard()
{
    constexpr int Ours = 50;
    constexpr int Theirs = 150;
    const QString exported = path(QStringLiteral("shared.vcf"));
    QByteArray data;
    for (int i = 0; i < Ours; ++i) {
        data += VCardTestFiles::card(QStringLiteral("Ours %1").arg(i), QStringLiteral("ours-%1").arg(i));
    }
    QVERIFY(VCardTestFiles::write(exported, data));
    startSource();

    // Another program adds its cards to the same file meanwhile, each time reading it and
    // writing it anew, with a pause of its own between cards.
    std::atomic<bool> deleting{false};
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    std::thread writer([&] {
        // Starts with the deletes, however slowly the machine runs this test.
        while (!deleting) {
            std::this_thread::yield();
        }
        // A fixed seed gives the same row of pauses in each run, from 0 to just under 2
        // milliseconds. How the two threads interleave still varies with the machine.
        std::minstd_rand random(12345);
        for (int k = 0; k < Theirs && !failed; ++k) {
            // Reads all, adds one card and replaces the file, with no check for changes in
            // between. It may therefore bring back a card of ours that was just deleted, which is
            // why the check at the end looks for their cards alone.
            const QByteArray now = VCardTestFiles::read(exported)
                + VCardTestFiles::card(QStringLiteral("Theirs %1").arg(k), QStringLiteral("theirs-%1").arg(k));
            failed = !replaceRaw(exported, now);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        }
        // Set after a failure too, as the loop ends in both cases. The main thread then stops
        // waiting for the writer.
        done = true;
    });
    // Refused while the file changes under it, and tried again; one at least goes
    // through, after the writer if no earlier try could.
    const QMap<QString, QString> uris = urisByName(m_monitor->contacts());
    int deleted = 0;
    deleting = true;
    // Goes on while the writer works, and beyond that until at least one delete went through. The
    // second condition ends the loop when all fifty are deleted, as there is no further card to
    // name.
    while ((!done || deleted == 0) && deleted < Ours) {
        // The count is also the number of the next card. A refused delete adds nothing, so the
        // same card is tried again in the next round.
        deleted += m_source->deleteContact(uris.value(QStringLiteral("Ours %1").arg(deleted))) ? 1 : 0;
    }
    // Joined before the result is read, so the file is final, and before any check can return from
    // the function, as the thread works on its local variables.
    writer.join();
    QVERIFY(!failed);
    QVERIFY(deleted > 0);
    const QByteArray result = VCardTestFiles::read(exported);
    QStringList lost;
    for (int k = 0; k < Theirs; ++k) {
        // The line end belongs to the pattern: without it, "theirs-1" would also be found in
        // "theirs-12" and a lost card could go unnoticed.
        if (!result.contains(QByteArray("UID:theirs-" + QByteArray::number(k) + "\r\n"))) {
            lost.append(QString::number(k));
        }
    }
    QCOMPARE(lost, QStringList());
}

void VCardSourceTest::writtenFilesAreTheOwnersOnly()
{
    // A common mask is set so that the result does not depend on the user's. With it a file made
    // with default permissions would get 0644, so the 0600 expected below has to be the source's
    // own doing. The mask holds for the whole process and is put back at the end.
    const mode_t previous = ::umask(022);
    const QString shared = path(QStringLiteral("shared.vcf"));
    QVERIFY(VCardTestFiles::write(shared, VCardTestFiles::card(QStringLiteral("Ann"), QStringLiteral("a"))
                                              + VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("b"))
                                              + VCardTestFiles::card(QStringLiteral("Cy"), QStringLiteral("c"))));
    // 0640 is neither the mode of the files the source creates nor what the mask would give, so
    // finding it after a rewrite shows that it was carried over from the old file.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0640) == 0);
    startSource();

    // The UID is given here so that the name of the new file is known: "d" is written to d.vcf.
    QVERIFY(m_source->addContact({{AbstractContact::NameProperty, QStringLiteral("Dee")}, {AbstractContact::UidProperty, QStringLiteral("d")}}));
    QCOMPARE(modeOf(path(QStringLiteral("d.vcf"))), 0600u);
    auto *const ann = dynamic_cast<AbstractEditableContact *>(m_monitor->contacts().value(uidUri(folder(), QStringLiteral("a"))).data());
    QVERIFY(ann);
    QVERIFY(ann->setCustomProperty(AbstractContact::NameProperty, QStringLiteral("Ann Smith")));
    QCOMPARE(modeOf(shared), 0640u);
    QVERIFY(m_source->deleteContact(uidUri(folder(), QStringLiteral("b"))));
    QCOMPARE(modeOf(shared), 0640u);
    ::umask(previous);
    // No temporary file is left behind.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("d.vcf"), QStringLiteral("shared.vcf")}));
}

void VCardSourceTest::addContactGoesIntoACollection_data()
{
    // "existing" is a card of UID "taken"; "into" the collection expected, "." the folder itself, empty for refusal.
    QTest::addColumn<QStringList>("collections");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<QString>("into");
    const QStringList two{QStringLiteral("work"), QStringLiteral("home")};
    const QString collection = AbstractContact::CollectionProperty;
    const QString uid = AbstractContact::UidProperty;
    QTest::newRow("no collections: the folder itself") << QStringList() << QString() << QVariantMap() << QStringLiteral(".");
    QTest::newRow("the first collection by name") << two << QString() << QVariantMap() << QStringLiteral("home");
    QTest::newRow("hidden folders are no collections")
        << QStringList{QStringLiteral(".cache"), QStringLiteral("work")} << QString() << QVariantMap() << QStringLiteral("work");
    QTest::newRow("the named collection") << two << QString() << QVariantMap{{collection, QStringLiteral("work")}} << QStringLiteral("work");
    QTest::newRow("an unknown collection is refused") << two << QString() << QVariantMap{{collection, QStringLiteral("play")}} << QString();
    // The path would lead to the collection "home", which exists, but a collection is given by its
    // name and not by a way to it.
    QTest::newRow("a path is no collection") << two << QString() << QVariantMap{{collection, QStringLiteral("work/../home")}} << QString();
    QTest::newRow("no collection to name") << QStringList() << QString() << QVariantMap{{collection, QStringLiteral("work")}} << QString();
    QTest::newRow("the UID given") << two << QString() << QVariantMap{{uid, QStringLiteral("my-uid")}} << QStringLiteral("home");
    // UIDs have to be unique within a collection. Without a collection named the contact would go
    // to "home", and that one holds the UID already.
    QTest::newRow("a UID the collection has is refused")
        << two << QStringLiteral("home/other.vcf") << QVariantMap{{uid, QStringLiteral("taken")}} << QString();
    // The same UID is no obstacle when it lies in "work" and the contact goes to "home", because
    // the collection is part of the URI and the two stay distinct.
    QTest::newRow("a UID another collection has")
        << two << QStringLiteral("work/other.vcf") << QVariantMap{{uid, QStringLiteral("taken")}} << QStringLiteral("home");
    // Used as a file name, this UID would lead out of the collection. The contact is accepted and
    // keeps the UID, but its file is called something else.
    QTest::newRow("a UID that makes no file name") << two << QString() << QVariantMap{{uid, QStringLiteral("../a b")}} << QStringLiteral("home");
}

void VCardSourceTest::addContactGoesIntoACollection()
{
    QFETCH(QStringList, collections);
    QFETCH(QString, existing);
    QFETCH(QVariantMap, properties);
    QFETCH(QString, into);
    for (const QString &collection : qAsConst(collections)) {
        QVERIFY(QDir().mkpath(path(collection)));
    }
    if (!existing.isEmpty()) {
        QVERIFY(VCardTestFiles::write(path(existing), VCardTestFiles::card(QStringLiteral("Other"), QStringLiteral("taken"))));
    }
    startSource();
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    properties.insert(AbstractContact::NameProperty, QStringLiteral("Zed"));

    QCOMPARE(m_source->addContact(properties), !into.isEmpty());
    QStringList written;
    // Subfolders and hidden files are searched as well, so that a card written to the wrong place
    // would be found and counted.
    QDirIterator files(folder(), {QStringLiteral("*.vcf")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        written.append(files.next());
    }
    // With no existing card the path is that of the folder with a slash at its end, which no file
    // found can equal, so nothing is taken from the list.
    written.removeAll(path(existing));
    if (into.isEmpty()) {
        QCOMPARE(written, QStringList());
        QCOMPARE(added.count(), 0);
        return;
    }
    QCOMPARE(written.size(), 1);
    const QString target = into == QLatin1String(".") ? folder() : path(into);
    QCOMPARE(QFileInfo(written.first()).path(), target);
    const QString uid = properties.value(AbstractContact::UidProperty).toString();
    if (!uid.isEmpty()) {
        QCOMPARE(VCardTestFiles::read(written.first()).count("UID:"), 1);
        // Both sides of the comparison have to agree: "my-uid" has no slash and must give
        // my-uid.vcf, whereas "../a b" has one and must give another name.
        QCOMPARE(QFileInfo(written.first()).fileName() == uid + QStringLiteral(".vcf"), !uid.contains(QLatin1Char('/')));
    }
    QCOMPARE(added.count(), 1);
    // When no UID was given, the one made by the source is read from the file's name, which is the
    // same. The URI is then checked with it.
    QCOMPARE(added.first().first().toString(), uidUri(target, uid.isEmpty() ? QFileInfo(written.first()).completeBaseName() : uid));
}

void VCardSourceTest::oneShotProgramsSetUpNoWatches_data()
{
    // An empty value stands for a variable that is not set, as the test sets it only for values
    // with content.
    QTest::addColumn<QByteArray>("watch");
    QTest::addColumn<bool>("oneShot");
    QTest::addColumn<bool>("watching");
    QTest::newRow("by default") << QByteArray() << false << true;
    QTest::newRow("LUMOPEOPLE_VCARD_WATCH=1") << QByteArrayLiteral("1") << false << true;
    QTest::newRow("LUMOPEOPLE_VCARD_WATCH=0") << QByteArrayLiteral("0") << false << false;
    QTest::newRow("one-shot source") << QByteArray() << true << false;
}

void VCardSourceTest::oneShotProgramsSetUpNoWatches()
{
    QFETCH(QByteArray, watch);
    QFETCH(bool, oneShot);
    QFETCH(bool, watching);
    if (!watch.isEmpty()) {
        qputenv(WatchVariable, watch);
    }
    for (int i = 0; i < 3; ++i) {
        QVERIFY(VCardTestFiles::write(path(QStringLiteral("work/%1.vcf").arg(i)), VCardTestFiles::card(QStringLiteral("Person %1").arg(i))));
    }
    // Starting from zero shows that the test program holds no watches of its own, so those counted
    // later belong to the source.
    QCOMPARE(inotifyWatches(), 0);
    startSource({QVariantMap{{BasePersonsDataSource::OneShotArgument, oneShot}}});
    if (watching) {
        // The folders are watched after the listing, and a rescan follows.
        QTRY_COMPARE(s_rescans.size(), 1);
        // One watch for the configured folder and one for "work" in it. The three card files have
        // none of their own.
        QCOMPARE(inotifyWatches(), 2);
    } else {
        // What the source might have queued after the listing gets two passes of the event loop to
        // show up. Checking for zero right away would prove little.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(s_rescans.size(), 0);
        QCOMPARE(inotifyWatches(), 0);
    }
    // Its own changes are announced either way.
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    QVERIFY(m_source->addContact({{AbstractContact::NameProperty, QStringLiteral("Zed")}}));
    // Counted without waiting, so the announcement cannot have come from a watch. A one-shot
    // program sees its own additions although it does not follow those of others.
    QCOMPARE(added.count(), 1);
    QCOMPARE(m_monitor->contacts().size(), 4);
}

void VCardSourceTest::onlyTheFilesOfInterruptedWritesAreRemoved()
{
    // A process number that was in use and is no more.
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    QVERIFY(ended.waitForStarted());
    // Read while the process is still known to have been started, because QProcess answers 0 once
    // it has finished. After the wait below the number belongs to nobody.
    const QString endedProcess = QString::number(ended.processId());
    QVERIFY(ended.waitForFinished());
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("ann.vcf")), VCardTestFiles::card(QStringLiteral("Ann"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("work"))));
    QProcess killed;
    // The helper program, whose path comes from the build, is told to write bob.vcf and dies on
    // the way. The exit status checked below tells a crash from a regular end.
    killed.start(QStringLiteral(VCARD_KILLED_WRITER), {path(QStringLiteral("work/bob.vcf"))});
    QVERIFY(killed.waitForFinished());
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    // Hidden files have to be included to see what was left. The single file is the temporary one,
    // so bob.vcf itself was not created by the broken write.
    const QStringList left = QDir(path(QStringLiteral("work"))).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), 1);
    const QString abandoned = path(QStringLiteral("work/") + left.first());
    // Other programs' files, and those of writes that may still go on.
    const QString host = QString::fromLatin1(QUrl::toPercentEncoding(QSysInfo::machineHostName()));
    // Both arguments are filled in by one call further down. A percent sign in the encoded host
    // name is thus not mistaken for another place to fill in, as could happen with two calls in a
    // row.
    const QString ours = QStringLiteral(".ann.vcf.lumopeople-%1-%2-k3x9.tmp");
    // Each of these lacks something that marks the file of an ended write by this program on this
    // machine: the program's mark, the host, a process that has ended or the vCard suffix before
    // the mark. One is just a hidden card file. Removing any of them could destroy another
    // program's data.
    const QStringList kept = {path(QStringLiteral(".notes.vcf.2023-backup.tmp")),
                              path(QStringLiteral(".ann.vcf.%1-k3x9.tmp").arg(endedProcess)),
                              path(ours.arg(QStringLiteral("other-") + host, endedProcess)), // another machine
                              path(ours.arg(host, QStringLiteral("1"))),                       // still running
                              path(ours.arg(host, QString::number(QCoreApplication::applicationPid()))),
                              path(QStringLiteral(".notes.lumopeople-%1-%2-k3x9.tmp").arg(host, endedProcess)),
                              path(QStringLiteral(".hidden.vcf"))};
    for (const QString &file : kept) {
        QVERIFY(VCardTestFiles::write(file, VCardTestFiles::card(QStringLiteral("Bob"))));
    }

    startSource();
    // The abandoned file is gone by the time the first listing is complete, without any call that
    // asks for it.
    QVERIFY(!QFile::exists(abandoned));
    for (const QString &file : kept) {
        QVERIFY2(QFile::exists(file), qPrintable(file));
    }
    // The files that were kept hold a complete card of Bob, and he is still not listed, as their
    // names are hidden.
    QCOMPARE(names(m_monitor->contacts()), QStringList{QStringLiteral("Ann")});
}

void VCardSourceTest::sourceSaysWhyItIsEmpty_data()
{
    QTest::addColumn<QString>("configured"); // below the temporary folder; null: not set
    QTest::addColumn<QString>("text");       // %dir: the temporary folder, %default: the default folder
    QTest::newRow("no default folder")
        << QString() << "no contact folders: LUMOPEOPLE_VCARD_PATH is not set and the default folder $XDG_DATA_HOME/contacts (\"%default\") does not exist";
    // Both missing entries are named in full, a folder as well as a file, so that a mistyped path
    // can be recognised.
    QTest::newRow("nothing configured exists") << "gone:gone.vcf"
                                               << "no contact folders: nothing that LUMOPEOPLE_VCARD_PATH names exists (\"%dir/gone\", \"%dir/gone.vcf\")";
    // One entry that exists is enough to make this an empty address book. The missing one beside
    // it is not mentioned.
    QTest::newRow("an empty folder") << "empty:gone" << "the address book is empty: no contact cards in \"%dir/empty\"";
}

void VCardSourceTest::sourceSaysWhyItIsEmpty()
{
    QFETCH(QString, configured);
    QFETCH(QString, text);
    const QString defaultFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
    // The first row expects this folder to be missing, so a leftover of another run or test is
    // caught here and not in a puzzling text.
    QVERIFY(!QFileInfo::exists(defaultFolder));
    QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
    configure(configured);
    VCardDataSource source(nullptr, {});
    SourceDescription *const description = qobject_cast<SourceDescription *>(&source);
    QVERIFY(description);
    // The text is asked of a source whose monitor was not requested, so it has to be answered from
    // the configuration and the disk, without waiting for a listing.
    QCOMPARE(description->emptyStateText(), text.replace(QLatin1String("%dir"), folder()).replace(QLatin1String("%default"), defaultFolder));
}

void VCardSourceTest::sourceDescribesItsSettingsAndLog()
{
    VCardDataSource source(nullptr, {});
    const SourceDescription *const description = qobject_cast<SourceDescription *>(&source);
    QVERIFY(description);
    const QVector<SourceDescription::Setting> settings = description->settings();
    // Just the path variable is offered as a setting. The variable that switches the watches is
    // read by the source as well but does not appear here.
    QCOMPARE(settings.size(), 1);
    QCOMPARE(settings.constFirst().name, QString::fromLatin1(PathVariable));
    QCOMPARE(settings.constFirst().description, QStringLiteral("the vCard folders and files to read, separated by ':'"));
    // The text for the unset case gives the default twice, by the variable it derives from and by
    // the folder it amounts to for this user.
    QCOMPARE(settings.constFirst().unset, QStringLiteral("$XDG_DATA_HOME/contacts (here %1/contacts)")
                                              .arg(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    QCOMPARE(description->logCategory(), SourceCategory);
    QVERIFY(description->warnsPerContact());
    QCOMPARE(description->newContactDestination(), QStringLiteral("the contact folder"));
    // The source must not implement this interface, since programs find out what a source offers
    // by such a cast.
    QVERIFY(!qobject_cast<SynchronizableSource *>(&source));
}

void VCardSourceTest::newContactsGoIntoTheFirstFolder_data()
{
    QTest::addColumn<QString>("configured"); // below the temporary folder; null: not set
    QTest::addColumn<QString>("place");      // %dir: the temporary folder, %default: the default folder
    QTest::addColumn<QStringList>("collections");
    QTest::addColumn<QString>("refusal");
    // The file comes first in the configuration but cannot take new contacts, so the folder after
    // it is the place. Its collections are expected by name order, "home" before "work", although
    // they are made the other way round.
    QTest::newRow("a folder of collections") << "book.vcf:book" << "%dir/book" << QStringList{"home", "work"} << QString();
    QTest::newRow("a folder without collections") << "empty" << "%dir/empty" << QStringList() << QString();
    // The place is still answered when the folder is missing, along with a refusal that names it.
    // A program can then say where the contact would have gone.
    QTest::newRow("a missing folder")
        << "gone" << "%dir/gone" << QStringList()
        << "the contact folder \"%dir/gone\" does not exist; create it first, or correct LUMOPEOPLE_VCARD_PATH";
    // The same situation without a refusal: a missing folder is a mistake when somebody configured
    // it, but with the default it is the normal state before the first contact.
    QTest::newRow("the missing default folder is made") << QString() << "%default" << QStringList() << QString();
    // Without any folder there is no place. The refusal is empty as well, so a caller has to look
    // at the place to recognise this case.
    QTest::newRow("files only") << "book.vcf" << QString() << QStringList() << QString();
}

void VCardSourceTest::newContactsGoIntoTheFirstFolder()
{
    QFETCH(QString, configured);
    QFETCH(QString, place);
    QFETCH(QStringList, collections);
    QFETCH(QString, refusal);
    const QString defaultFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
    const auto expand = [this, &defaultFolder](QString text) {
        return text.isNull() ? text : text.replace(QLatin1String("%dir"), folder()).replace(QLatin1String("%default"), defaultFolder);
    };
    QVERIFY(QDir().mkpath(path(QStringLiteral("empty"))));
    // Hidden folders are no collections.
    for (const char *collection : {"book/work", "book/home", "book/.hidden"}) {
        QVERIFY(QDir().mkpath(path(QLatin1String(collection))));
    }
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("book.vcf")), VCardTestFiles::card(QStringLiteral("Ann"))));
    configure(configured);
    VCardDataSource source(nullptr, {});
    const NewContactPlace *const newContacts = qobject_cast<NewContactPlace *>(&source);
    QVERIFY(newContacts);
    // Nothing is added in this test: the three answers have to be available beforehand, so that a
    // program can show or refuse the choice before it asks for the contact's data.
    QCOMPARE(newContacts->newContactPlace(), expand(place));
    QCOMPARE(newContacts->newContactCollections(), collections);
    QCOMPARE(newContacts->newContactRefusal(), expand(refusal));
}

// Runs with a QCoreApplication, which has the event loop that the source and the spies need but
// requires no display. QImage works without one too.
QTEST_GUILESS_MAIN(VCardSourceTest)

#include "tst_vcardsource.moc"
