// SPDX-License-Identifier: LGPL-2.1-or-later
#include "radicaleserver.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <signal.h>

namespace
{
// Each round kills the tool once. The count is also the upper limit for the operations that took
// effect: the test wants some, but fewer than this many.
const int s_rounds = 60;
// Each of these cards gets a file of its own, so deleting one takes away a whole file.
const int s_singleCards = 8;
// These cards share export.vcf, so deleting one means writing the rest of the file anew, which a
// kill can interrupt.
const int s_exportCards = 8;
// The number of the last round and, with that, the last version published. Versions 0 and 1 serve
// the measurement and rounds 2 to 10 are killed, which makes nine kills.
const int s_syncRounds = 10;
// The number of cards on the server in every version. A killed sync that left this many cards of
// the current version in the cache had finished writing them.
const int s_serverCards = 400;

// Lines end in CRLF because readUids() accepts no other ending. Both texts go into one arg() call,
// so a "%2" inside the UID would not be taken for a placeholder.
QByteArray card(const QString &uid, const QString &name)
{
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:%1\r\nFN:%2\r\nEND:VCARD\r\n").arg(uid, name).toUtf8();
}

/** The UIDs of the cards of @p text, or nothing when a card is cut short. */
bool readUids(const QByteArray &text, QStringList *uids)
{
    // The lazy group takes whole lines and stops at the first END:VCARD, so two cards in a row
    // give two matches and not one long one.
    static const QRegularExpression s_card(QStringLiteral("BEGIN:VCARD\r\n(?:.*\r\n)*?END:VCARD\r\n"));
    // In multiline mode "$" matches before the line feed. The carriage return stands outside the
    // group, so it stays out of the captured UID.
    static const QRegularExpression s_uid(QStringLiteral("^UID:(.*)\r$"), QRegularExpression::MultilineOption);
    const QString content = QString::fromUtf8(text);
    // The end of the last whole card. Matches have to follow each other without a gap, since
    // globalMatch() would otherwise skip a damaged card silently and go on with the next one.
    int consumed = 0;
    auto cards = s_card.globalMatch(content);
    while (cards.hasNext()) {
        const QRegularExpressionMatch match = cards.next();
        if (match.capturedStart() != consumed) {
            return false;
        }
        consumed = match.capturedEnd();
        uids->append(s_uid.match(match.captured()).captured(1));
    }
    // Text after the last whole card makes the file count as cut short: with two whole cards and a
    // third that lacks its END line, consumed stops at the end of the second. An empty file fails
    // too, provided the caller passed an empty list.
    return consumed == content.size() && !uids->isEmpty();
}
}

/**
 * The tool killed at random moments while it merges, deletes and adds: the person
 * database stays sound, every merge is whole or absent, and every vCard file holds its
 * old or its new cards, never a part; every file of the CardDAV cache holds a whole card.
 */
class InterruptedWritesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void killedAtAnyMomentLosesNothing();
    void killedSyncKeepsEveryCacheFileWhole();

private:
    // The test casts a random number from 0 to 2 to this type, so the values have to stay
    // consecutive from zero and match the bound used there.
    enum class Operation { Merge, Delete, Add };

    QProcessEnvironment environment() const;
    /** Runs the tool to its end; its standard output. */
    QByteArray run(const QStringList &arguments);
    /** Starts the tool and kills it after @p delayUs microseconds, unless it ended before. */
    void runAndKill(const QStringList &arguments, int delayUs);
    /** The files under the contact folder: path → UIDs of its cards. */
    QHash<QString, QStringList> readFolder();
    /** Contact URI → person URI, "" for contacts in no person. */
    QHash<QString, QString> readPersons();
    // Reads the database through a connection of the test's own, not through the tool.
    void checkDatabase();

    // Holds the contacts, the database, the accounts and the cache. All of them go when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_contacts;
    QString m_collection;
    QString m_database;
    QString m_accounts;
    QString m_cacheHome;
};

void InterruptedWritesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_contacts = m_dir.filePath(QStringLiteral("contacts"));
    m_collection = m_contacts + QStringLiteral("/book");
    m_database = m_dir.filePath(QStringLiteral("persondb"));
    m_accounts = m_dir.filePath(QStringLiteral("accounts"));
    m_cacheHome = m_dir.filePath(QStringLiteral("cache"));
    QVERIFY(QDir().mkpath(m_collection));
    for (int i = 0; i < s_singleCards; ++i) {
        // The file is closed at the end of each pass, which flushes the card to disk before the
        // tool is started.
        QFile file(QDir(m_collection).filePath(QStringLiteral("single-%1.vcf").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(card(QStringLiteral("single-%1").arg(i), QStringLiteral("Single %1").arg(i)));
    }
    // Closed when the function returns, so the eight cards are on disk before the first test reads
    // them.
    QFile exported(QDir(m_collection).filePath(QStringLiteral("export.vcf")));
    QVERIFY(exported.open(QIODevice::WriteOnly));
    for (int i = 0; i < s_exportCards; ++i) {
        exported.write(card(QStringLiteral("export-%1").arg(i), QStringLiteral("Exported %1").arg(i)));
    }
}

QProcessEnvironment InterruptedWritesTest::environment() const
{
    // The inherited environment keeps what the tool needs to start. The three variables set below
    // point it to the temporary folder in place of the user's own contacts, accounts and cache.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), m_contacts);
    environment.insert(QStringLiteral("LUMOPEOPLE_CARDDAV_CONFIG"), m_accounts);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_cacheHome);
    return environment;
}

QByteArray InterruptedWritesTest::run(const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral(LUMOPEOPLE_TOOL), QStringList{QStringLiteral("--database"), m_database} + arguments);
    // After 30 seconds the caller gets an empty result, and the destructor of QProcess kills the
    // tool. readPersons() turns that empty result into an empty hash, which then fails the checks
    // that expect contacts.
    if (!tool.waitForFinished(30000)) {
        qWarning() << "lumopeople" << arguments << "did not finish";
        return QByteArray();
    }
    return tool.readAllStandardOutput();
}

void InterruptedWritesTest::runAndKill(const QStringList &arguments, int delayUs)
{
    // SIGKILL cannot be caught, so the tool gets no chance to roll back, flush or remove temporary
    // files. What it leaves on disk is what the checks see.
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral(LUMOPEOPLE_TOOL), QStringList{QStringLiteral("--database"), m_database} + arguments);
    // The process number is valid once the tool has started. Before that processId() is 0, and
    // kill() with 0 would signal the whole process group of the test.
    QVERIFY(tool.waitForStarted());
    // Sleeping handles no events, so QProcess does not notice in the meantime that the tool ended.
    // The wait after the kill picks up either end, whether by the signal or of its own accord.
    QThread::usleep(ulong(delayUs));
    ::kill(pid_t(tool.processId()), SIGKILL);
    // The tool must be gone before the checks begin, or they could read files and a database that
    // are still being written.
    QVERIFY(tool.waitForFinished(30000));
}

QHash<QString, QStringList> InterruptedWritesTest::readFolder()
{
    QHash<QString, QStringList> files;
    // Hidden and system entries are included so that temporary files left by a killed write show
    // up in the result, where the test rejects them.
    QDirIterator entries(m_contacts, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        QFile file(entries.next());
        QStringList uids;
        if (!file.open(QIODevice::ReadOnly) || !readUids(file.readAll(), &uids)) {
            // A marker in place of the UIDs, which readUids() may have collected in part. The test
            // looks for this exact text, so both places must change together.
            uids = QStringList{QStringLiteral("<unreadable or cut short>")};
        }
        // The key is the bare file name without its folder, so names have to differ between
        // subfolders.
        files.insert(entries.fileInfo().fileName(), uids);
    }
    return files;
}

QHash<QString, QString> InterruptedWritesTest::readPersons()
{
    QHash<QString, QString> persons;
    // Output that is empty or no JSON gives an empty array here and so an empty hash, without a
    // failure at this point.
    const QJsonArray listing = QJsonDocument::fromJson(run({QStringLiteral("--json"), QStringLiteral("list")})).array();
    for (const QJsonValue &person : listing) {
        const QString personUri = person.toObject().value(QLatin1String("id")).toString();
        const QJsonArray contacts = person.toObject().value(QLatin1String("contacts")).toArray();
        for (const QJsonValue &contact : contacts) {
            const QString contactUri = contact.toObject().value(QLatin1String("uri")).toString();
            // A listed person counts as merged when its id has the orvel scheme. Any other id is
            // stored as an empty string, which the test reads as "free to merge or delete".
            persons.insert(contactUri, personUri.startsWith(QLatin1String("orvel://")) ? personUri : QString());
        }
    }
    return persons;
}

void InterruptedWritesTest::checkDatabase()
{
    // Qt wants every QSqlDatabase and QSqlQuery of a connection gone before removeDatabase(). The
    // inner block ends their lives first, and the name can then be used again in the next round.
    const QString connection = QStringLiteral("check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(m_database);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA integrity_check")));
        QVERIFY(query.next());
        // SQLite answers with a single row "ok" when it finds nothing wrong, and otherwise with
        // rows that describe the damage, so the first row decides.
        QCOMPARE(query.value(0).toString(), QStringLiteral("ok"));
    }
    QSqlDatabase::removeDatabase(connection);
}

void InterruptedWritesTest::killedAtAnyMomentLosesNothing()
{
    // The seed fixes the draws for operations, contacts and delays. The delays are also scaled by
    // the measured run time, so a repeated seed gives similar moments, not identical ones.
    const quint32 seed = qEnvironmentVariableIsSet("LUMO_TEST_SEED") ? quint32(qEnvironmentVariableIntValue("LUMO_TEST_SEED"))
                                                                     : QRandomGenerator::global()->generate();
    qInfo("seed %u (set LUMO_TEST_SEED to repeat)", seed);
    QRandomGenerator random(seed);

    // How long a whole run takes bounds the moments worth killing at.
    QElapsedTimer timer;
    timer.start();
    QHash<QString, QString> persons = readPersons();
    // Nanoseconds become microseconds, with a floor of 5000, so that a very fast run still leaves
    // a range of delays to draw from.
    const int runUs = std::max(5000, int(timer.nsecsElapsed() / 1000));
    // Eight single and eight exported cards make 16 contacts. A tool that failed to run would give
    // none and stop the test here.
    QCOMPARE(persons.size(), s_singleCards + s_exportCards);

    // Rises with each add, even one killed before it wrote anything, so no name is used twice.
    int added = 0;
    int done = 0;
    for (int round = 0; round < s_rounds; ++round) {
        // Taken before the kill as the state against which every file is compared afterwards.
        const QHash<QString, QStringList> filesBefore = readFolder();
        QStringList unmerged;
        for (auto it = persons.cbegin(); it != persons.cend(); ++it) {
            if (it.value().isEmpty()) {
                unmerged.append(it.key());
            }
        }
        // The iteration order of a QHash can differ from one process to the next. Sorting makes
        // the same seed pick the same contacts from the same set.
        std::sort(unmerged.begin(), unmerged.end());

        auto operation = Operation(random.bounded(3));
        // A merge needs two free contacts and a delete needs one, and drawing from an empty list
        // would be invalid. Adding instead also supplies new free contacts for later rounds.
        if (operation != Operation::Add && unmerged.size() < 2) {
            operation = Operation::Add;
        }
        QStringList arguments;
        QStringList pair;
        QString deleted;
        QString newName;
        switch (operation) {
        case Operation::Merge:
            // takeAt() removes the first choice from the list, so the second draw cannot pick the
            // same contact. With two contacts left, the second draw is from a list of one.
            pair << unmerged.takeAt(int(random.bounded(unmerged.size())));
            pair << unmerged.takeAt(int(random.bounded(unmerged.size())));
            arguments = QStringList{QStringLiteral("merge")} + pair;
            break;
        case Operation::Delete:
            // Drawn from the contacts in no person, so a delete never touches an earlier merge.
            deleted = unmerged.at(int(random.bounded(unmerged.size())));
            arguments = QStringList{QStringLiteral("delete"), deleted};
            break;
        case Operation::Add:
            newName = QStringLiteral("Added %1").arg(++added);
            arguments = QStringList{QStringLiteral("add"), QStringLiteral("name=") + newName};
            break;
        }
        // The range reaches half a run beyond the measured time: at 20000 µs the delays go from 0
        // to 29999. Some kills come early, and others after the tool has ended.
        const int delayUs = int(random.bounded(runUs + runUs / 2));
        runAndKill(arguments, delayUs);
        const QString context = QStringLiteral("round %1: %2 killed after %3 µs").arg(round).arg(arguments.join(QLatin1Char(' '))).arg(delayUs);

        // Checked before the next run of the tool, which could itself alter the database that the
        // killed one left.
        checkDatabase();
        // A normal run after the killed one: it sees what the killed one left.
        const QHash<QString, QString> personsAfter = readPersons();
        // Read after the normal run of readPersons(), so a leftover that this run clears away is
        // no failure, while one that stays is.
        const QHash<QString, QStringList> filesAfter = readFolder();

        for (auto it = filesAfter.cbegin(); it != filesAfter.cend(); ++it) {
            QVERIFY2(it.key().endsWith(QLatin1String(".vcf")) && !it.key().startsWith(QLatin1Char('.')),
                     qPrintable(context + QStringLiteral(": left ") + it.key()));
            QVERIFY2(!it.value().contains(QStringLiteral("<unreadable or cut short>")), qPrintable(context + QStringLiteral(": ") + it.key()));
        }
        for (auto it = filesBefore.cbegin(); it != filesBefore.cend(); ++it) {
            // A file that is gone gives an empty list here, the same as a file without UIDs. The
            // tests of contains() below tell a removed file apart.
            const QStringList after = filesAfter.value(it.key());
            // This must hold for every file in a merge or an add. A delete may change a file in
            // two ways: export.vcf may go from eight UIDs to seven, all of them among the old
            // ones, and a file with one card, such as single-2.vcf, may disappear. In both cases
            // the contact must be missing from the listing too.
            const bool unchanged = after == it.value();
            // Only the deleted card may go, and only the whole file it lay in or that card.
            const bool lostTheDeletedCard = operation == Operation::Delete && !personsAfter.contains(deleted) && after.size() == it.value().size() - 1
                && std::all_of(after.cbegin(), after.cend(), [&](const QString &uid) { return it.value().contains(uid); });
            const bool removedWholeFile = operation == Operation::Delete && !personsAfter.contains(deleted) && !filesAfter.contains(it.key())
                && it.value().size() == 1;
            QVERIFY2(unchanged || lostTheDeletedCard || removedWholeFile, qPrintable(context + QStringLiteral(": ") + it.key()));
        }
        // In an add, the loop above has already proved that every old file is still there, so the
        // difference is exactly the number of new files.
        const int newFiles = int(filesAfter.size()) - int(filesBefore.size());
        if (operation == Operation::Add) {
            QVERIFY2(newFiles == 0 || newFiles == 1, qPrintable(context));
        } else {
            // A merge changes the database and not the cards, and a delete only takes away, so
            // neither may leave an additional file.
            QVERIFY2(newFiles <= 0, qPrintable(context));
        }

        if (operation == Operation::Merge) {
            // Two empty strings mean that the merge did not happen, and two equal person URIs that
            // it did. One URI beside an empty string is the half state the test looks for.
            const QString first = personsAfter.value(pair.at(0));
            const QString second = personsAfter.value(pair.at(1));
            QVERIFY2(first == second, qPrintable(context + QStringLiteral(": half a merge")));
        }
        // Earlier merges stay as they were.
        for (auto it = persons.cbegin(); it != persons.cend(); ++it) {
            if (!it.value().isEmpty() && personsAfter.contains(it.key())) {
                QVERIFY2(personsAfter.value(it.key()) == it.value(), qPrintable(context + QStringLiteral(": ") + it.key()));
            }
        }
        // Judged by what is left on disk and not by the tool's exit, because a killed tool may
        // have finished its change just before the signal.
        const bool tookEffect = (operation == Operation::Merge && !personsAfter.value(pair.at(0)).isEmpty())
            || (operation == Operation::Delete && !personsAfter.contains(deleted)) || (operation == Operation::Add && newFiles == 1);
        done += tookEffect ? 1 : 0;
        // The next round starts from what was really found, as either outcome of a killed
        // operation is allowed.
        persons = personsAfter;
    }
    // Kills that always came too early or too late would have tested nothing.
    qInfo("%d of %d operations took effect", done, s_rounds);
    // Both ends are excluded: no effect at all means every kill came too early, and an effect in
    // every round means none came in time.
    QVERIFY(done > 0 && done < s_rounds);
}

void InterruptedWritesTest::killedSyncKeepsEveryCacheFileWhole()
{
    RadicaleServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QString book = QStringLiteral("/ann/work/");
    QVERIFY(server.createAddressBook(book, QStringLiteral("Work")));
    QVERIFY(QDir().mkpath(m_accounts));
    QFile account(m_accounts + QStringLiteral("/work.conf"));
    // The rights are narrowed before the password is written, so the text never lies in a file
    // that others can read. The tool also refuses an account file that others can read.
    QVERIFY(account.open(QIODevice::WriteOnly) && account.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    account.write("[General]\nurl=" + server.url().resolved(QUrl(book)).toEncoded() + "\nuser=" + RadicaleServer::User.toUtf8()
                  + "\npassword=" + RadicaleServer::Password.toUtf8() + "\n");
    // Closing flushes the text, which the tool would otherwise not find when it opens the file.
    account.close();
    // A failing QVERIFY returns from the function at once. The guard still removes the account
    // then, so that later runs of the tool do not look for a server that has stopped.
    const auto removeAccount = qScopeGuard([&account] { account.remove(); });

    // Every card changes in every round, written straight into the server's storage: so
    // many requests would take long.
    const auto publish = [&](int version) {
        // The version goes into the name of every card while the UIDs and file names stay the
        // same, so a sync sees 400 changed cards and no new ones.
        for (int number = 0; number < s_serverCards; ++number) {
            QFile file(server.storageFolder() + QStringLiteral("/collection-root") + book + QStringLiteral("c%1.vcf").arg(number));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(card(QStringLiteral("c%1").arg(number), QStringLiteral("Card %1 v%2").arg(number).arg(version))) < 0) {
                return false;
            }
        }
        return true;
    };
    // The CardDAV cache files (the vCard source keeps an index of its own beside them):
    // name → the version of their card, -1 when it is not whole.
    const auto readCache = [this] {
        QHash<QString, int> versions;
        static const QRegularExpression s_version(QStringLiteral("^FN:Card [0-9]+ v([0-9]+)\r$"), QRegularExpression::MultilineOption);
        // Hidden files are read as well, so the state file and the remains of killed writes are in
        // the result. The callers sort them out by name.
        QDirIterator entries(m_cacheHome + QLatin1String("/lumopeople/carddav"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            QFile file(entries.next());
            QStringList uids;
            const bool open = file.open(QIODevice::ReadOnly);
            const QByteArray text = file.readAll();
            // A cache file is whole when it holds exactly one complete card whose UID equals its
            // file name without the ending: c12.vcf must hold c12.
            const bool whole = open && readUids(text, &uids) && uids == QStringList{entries.fileInfo().completeBaseName()};
            // For a whole card named "Card 12 v3" this stores 3. The state file is no vCard and so
            // gets -1.
            versions.insert(entries.fileInfo().fileName(), whole ? s_version.match(QString::fromUtf8(text)).captured(1).toInt() : -1);
        }
        return versions;
    };

    // How long a sync of every card takes, once the server read them all, bounds the moments worth killing at.
    QVERIFY(publish(0));
    // Fills the cache with version 0, so that the timed sync replaces every card, as the killed
    // ones will.
    run({QStringLiteral("sync")});
    QVERIFY(publish(1));
    QElapsedTimer timer;
    timer.start();
    run({QStringLiteral("sync")});
    const int runUs = std::max(5000, int(timer.nsecsElapsed() / 1000));
    const QString state = QStringLiteral(".carddav-state.json");
    // Counts the kills that landed among the writes. The number is reported but not required,
    // since the timing depends on the machine.
    int cutShort = 0;
    // Kills that came too early or too late narrow the moments to the cache's writes.
    int earliestUs = 0;
    int latestUs = runUs;
    for (int round = 2; round <= s_syncRounds; ++round) {
        QVERIFY(publish(round));
        // With limits of 20000 and 60000 the delay falls between 20000 and 59999. When the limits
        // have met, the bound of 1 keeps the draw valid and gives the lower limit itself.
        const int delayUs = earliestUs + int(QRandomGenerator::global()->bounded(std::max(1, latestUs - earliestUs)));
        runAndKill({QStringLiteral("sync")}, delayUs);
        const QString context = QStringLiteral("round %1: killed after %2 µs").arg(round).arg(delayUs);
        const QHash<QString, int> versions = readCache();
        // The version published in this round equals the round number, so this is how many cards
        // the killed sync managed to bring into the cache.
        const int updated = int(std::count(versions.cbegin(), versions.cend(), round));
        // No card of this version means the kill came before the writes, so later delays start
        // from here. All 400 mean it came after them, so later delays stay below. A number in
        // between leaves both limits alone, as that range already hits the writes.
        if (updated == 0) {
            earliestUs = delayUs;
        } else if (updated == s_serverCards) {
            latestUs = delayUs;
        } else {
            ++cutShort;
        }
        for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
            // A killed write leaves a hidden file of its own beside the cards, which are whole,
            // of this round or of one before whose sync was killed before it came to them.
            const bool hidden = it.key().startsWith(QLatin1Char('.'));
            // Older versions are allowed, since several syncs in a row may have been killed before
            // they reached a card. A visible file with -1 is cut short or holds the wrong card.
            QVERIFY2(hidden || (it.value() >= 0 && it.value() <= round),
                     qPrintable(context + QStringLiteral(": %1 holds version %2").arg(it.key()).arg(it.value())));
        }
    }
    qInfo("%d of %d syncs were killed while they wrote the cache", cutShort, s_syncRounds - 1);
    // A sync that runs to its end has to recover from whatever state the last kill left, including
    // a cache with mixed versions.
    run({QStringLiteral("sync")});
    QHash<QString, int> expected;
    for (int number = 0; number < s_serverCards; ++number) {
        // Every card must reach version 10, the last one published, even those that several killed
        // syncs skipped.
        expected.insert(QStringLiteral("c%1.vcf").arg(number), s_syncRounds);
    }
    QHash<QString, int> versions = readCache();
    // Loading the cache removed what killed writes left.
    QVERIFY(versions.remove(state) == 1);
    // The state file was taken out above, so any other hidden file still in the cache would make
    // the two hashes differ.
    QCOMPARE(versions, expected);
}

// The class needs an event loop but no windows. Its meta-object code is included below, as the
// class is declared in a source file.
QTEST_GUILESS_MAIN(InterruptedWritesTest)

#include "tst_interruptedwrites.moc"
