// SPDX-License-Identifier: LGPL-2.1-or-later
#include "damagedpersons.h"
#include "testpicture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// Three cards in one collection, in three vCard versions; the two Adas are duplicates.
const QByteArray s_adaHome = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:8d3c1a52-0000-4000-8000-000000000001\r\n"
                             "FN:Ada Quill\r\nEMAIL;PREF=1:ada@example.org\r\nTEL:+1 555 0101\r\nCATEGORIES:Friends\r\nEND:VCARD\r\n";
// Has the same FN as s_adaHome but another address and another UID, written without the
// "urn:uuid:" prefix. The name is therefore the one reason for which the two cards can match, and
// the two UID spellings lead to differently encoded contact URIs.
const QByteArray s_adaWork = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:8d3c1a52-0000-4000-8000-000000000002\r\n"
                             "N:Quill;Ada;;;\r\nFN:Ada Quill\r\nEMAIL;TYPE=INTERNET:a.quill@example.net\r\nEND:VCARD\r\n";
// Carries neither a UID nor an e-mail address. Tests use the empty e-mail list to recognise it,
// and they expect a URI built from the file's path where the Adas get one built from their UID.
const QByteArray s_bruno = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Stark;Bruno;;;\r\nFN:Bruno Stark\r\nEND:VCARD\r\n";
// The space in the name is deliberate test material: the same file appears as "bruno stark.vcf" in
// paths and as "bruno%20stark.vcf" in URIs, so a missing or doubled encoding step shows up.
const QString s_brunoFile = QStringLiteral("bruno stark.vcf");

// What the libraries would log on their own, were the tool not in the way.
const QByteArray s_cardWithoutEnd = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Broken One\r\n";
// The bad line sits inside an otherwise complete card, so the tool is expected to list "Broken
// Two" and still count the card among those with problems.
const QByteArray s_cardWithGarbage = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Broken Two\r\nTHIS LINE IS NO PROPERTY\r\nEND:VCARD\r\n";

// The number belongs to a folder holding both broken cards above. With a single one the tool words
// the line in the singular, which onePersonCommandsWarnAsAReadingOfEveryFile() spells out itself.
const QString s_cardProblems = QStringLiteral("lumopeople: warning: 2 contact cards had problems; run with --verbose to see them");
// busyDatabase() waits for this text on standard error as the sign that the tool has run into the
// lock, so the tool has to print it while it is still waiting.
const QString s_busyNote = QStringLiteral("lumopeople: waiting for the person database");

// What one finished run of the tool left behind, filled by LumoPeopleToolTest::run(). Tests
// compare the three fields separately, because results belong on standard output and notes or
// complaints on standard error.
struct ToolRun {
    // Stays -1 after a crash or a hang, which none of the expected codes 0, 1 and 2 equals, so
    // such a run fails its comparison.
    int exitCode = -1;
    // Kept whole, line breaks included, so that tests can compare the exact layout of JSON and the
    // final newline of a printed ID.
    QString out;
    // Standard error split at line breaks with empty parts dropped, so size() is the number of
    // messages and an empty list means that the tool said nothing.
    QStringList errorLines;
};

// On a parse error this warns and returns a null document. Its array() and object() are empty, so
// a caller fails at its next size or value check, with the offending text already in the test log.
QJsonDocument parseJson(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "not JSON:" << error.errorString() << text;
    }
    return document;
}

// Keeps the order of the listing. A person without a name adds an empty string, so the result has
// as many entries as the array.
QStringList names(const QJsonArray &persons)
{
    QStringList result;
    for (const QJsonValue &person : persons) {
        result << person.toObject().value(QLatin1String("name")).toString();
    }
    return result;
}

// Takes a QJsonValue, so that array elements and the nested "first" and "second" of a duplicate
// pair can be passed directly. A value that is no object, or has no ID, gives an empty string.
QString idOf(const QJsonValue &person)
{
    return person.toObject().value(QLatin1String("id")).toString();
}

// Keeps the order in which the tool printed the contacts; tests that do not care about that order
// compare sets instead. An unmerged contact gives one URI, a merged person one for each of its
// contacts.
QStringList contactUris(const QJsonObject &person)
{
    QStringList result;
    const QJsonArray contacts = person.value(QLatin1String("contacts")).toArray();
    for (const QJsonValue &contact : contacts) {
        result << contact.toObject().value(QLatin1String("uri")).toString();
    }
    return result;
}

// Replaces whatever the file held and reports a short write as failure. The file object is
// destroyed on return, which flushes and closes it before the caller starts the tool.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A missing file, an unreadable one and a folder all read as empty. unusableDatabase() relies on
// this: its comparison of before and after also works where the database path is a folder or does
// not exist.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** Every file below @p folder, relative to it. */
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden files count as well, so a dot file that the tool left in a contact folder would
    // change the totals that the tests compare.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        files << QDir(folder).relativeFilePath(entries.next());
    }
    // QDirIterator promises no order; sorting makes the result comparable with a fixed list.
    std::sort(files.begin(), files.end());
    return files;
}

/** A connection of the test's own to an SQLite file, closed and removed at the end of its scope. */
class SqliteFile
{
public:
    // Qt keeps connections in a registry by name. Deriving the name from the object's address lets
    // several of these objects exist at once without replacing each other's connection.
    explicit SqliteFile(const QString &path)
        : m_name(QStringLiteral("test-%1").arg(quintptr(this)))
    {
        // The local handle must be gone before the destructor removes the connection, hence no
        // QSqlDatabase member. The result of open() is not kept: if opening failed, exec() returns
        // false, text() a null string and number() -1.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~SqliteFile()
    {
        // The handle used for closing is a temporary that ends with this statement.
        // removeDatabase() on the next line warns, and leaves queries unusable, if a handle to the
        // connection is still held.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Q_DISABLE_COPY(SqliteFile)

    bool exec(const QString &statement) const
    {
        // The query ends with this function and gives up its statement, while a transaction
        // belongs to the connection. That is why a BEGIN IMMEDIATE sent through here keeps its
        // lock until a later COMMIT or the end of the object.
        QSqlQuery query(QSqlDatabase::database(m_name));
        return query.exec(statement);
    }

    /** The first value @p statement gives, as text; a null string when it reads none. */
    QString text(const QString &statement) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        // The condition is the whole conjunction: the statement has to run and also to give a row
        // before value() may be read.
        return query.exec(statement) && query.next() ? query.value(0).toString() : QString();
    }

    /** The first value that @p statement reads, as a number; -1 when it reads none. */
    int number(const QString &statement) const
    {
        // Keeps a failed query apart from a count of nothing: "0" becomes 0, whereas a missing
        // table or an empty result becomes -1 and fails a comparison with 0. Text that is no
        // number also gives 0, so use this for numeric columns.
        const QString value = text(statement);
        return value.isNull() ? -1 : value.toInt();
    }

private:
    // The key of the connection in Qt's registry; each method looks the connection up by it
    // instead of holding a handle.
    const QString m_name;
};

/** A file system of a few hundred KiB, mounted while the object lives; root only. */
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &path)
        : m_path(path)
    {
        // The steps run in this order because mount needs an existing folder. Without root rights,
        // or without a mount command, execute() returns something other than 0 and the object
        // merely reports that it is not mounted, which lets the tests skip.
        m_mounted = QDir().mkpath(path)
            && QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=512k"),
                                                           QStringLiteral("tmpfs"), path})
                == 0;
    }
    // Unmounting fails while a file on the file system is open, so connections to a database on it
    // have to end first. The object must also go before the temporary folder around it is deleted,
    // which holds for a local variable of a test.
    ~SmallFileSystem()
    {
        if (m_mounted) {
            QProcess::execute(QStringLiteral("umount"), {m_path});
        }
    }
    Q_DISABLE_COPY(SmallFileSystem)

    bool isMounted() const
    {
        return m_mounted;
    }

    /** Fills what is left of the file system into one file; whether it is full. */
    bool fill() const
    {
        // Append lets a later call continue the same filler when room has appeared since.
        // Unbuffered hands each block straight to the system, so a lack of space shows in the
        // result of write() itself.
        QFile filler(m_path + QLatin1String("/filler"));
        if (!filler.open(QIODevice::Append | QIODevice::Unbuffered)) {
            return false;
        }
        const QByteArray block(4096, '\0');
        // The loop ends at the first short or failed write. With 512 KiB in all, at most 128
        // blocks of 4096 bytes fit, so it is soon over.
        while (filler.write(block) == block.size()) {
        }
        // A write can fail for other reasons than a full disk, so the free space is asked for
        // separately before the file system is reported as full.
        return QStorageInfo(m_path).bytesAvailable() == 0;
    }

    /** Makes room again. */
    bool empty() const
    {
        // Deletes the filler alone, so a database on the same file system stays as it was. False
        // when fill() has not made the file.
        return QFile::remove(m_path + QLatin1String("/filler"));
    }

private:
    const QString m_path;
    // Set by the constructor's mount and read by the destructor, which must not unmount a path
    // that this object did not mount.
    bool m_mounted = false;
};
}

/** The lumopeople tool as its users see it: exit codes, output and the person database it changes. */
class LumoPeopleToolTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the test functions, which then run in the order of their
    // declaration. A slot ending in _data supplies the rows for the function of the same name.
    void initTestCase();
    // Runs before each test function and again before each data row, so tests are free to change
    // the member variables, the cards and the environment without putting them back.
    void init();
    void badUsage_data();
    void badUsage();
    void helpAndVersion();
    void listsPersonsAsJson();
    void proposesDuplicates();
    void allDuplicatesAreRatedUntilDeclaredDistinct();
    void distinctStoresEveryPairOrNone();
    void sortsDuplicates();
    void mergeAndUnmergeRoundTrip();
    void mergesSurviveMovingTheContactFolder_data();
    void mergesSurviveMovingTheContactFolder();
    void refusedOperations_data();
    void refusedOperations();
    void mergeNeedsTwoPersons_data();
    void mergeNeedsTwoPersons();
    void filePathsNameContacts_data();
    void filePathsNameContacts();
    void filePathsWithoutOneContact_data();
    void filePathsWithoutOneContact();
    void libraryMessagesStayHidden();
    void unusableDatabase_data();
    void unusableDatabase();
    void readOnlyDatabase();
    void fullDiskIsNoDamagedDatabase();
    void addSaysWhyTheSourceFailed();
    void damagedPersonsTableIsReported_data();
    void damagedPersonsTableIsReported();
    void busyDatabase_data();
    void busyDatabase();
    void readingCreatesNoDatabase_data();
    void readingCreatesNoDatabase();
    void addsAndDeletesContacts();
    void deletedContactsLeaveTheirPerson();
    void addPrintsTheNewContact_data();
    void addPrintsTheNewContact();
    void addMakesNoFolderButTheDefault_data();
    void addMakesNoFolderButTheDefault();
    void emptyStates_data();
    void emptyStates();
    void textOutputStaysOnOneLine_data();
    void textOutputStaysOnOneLine();
    void databaseOptionKeepsDefaultDatabaseUntouched();
    void jsonIsLaidOutAsQtLaysItOut_data();
    void jsonIsLaidOutAsQtLaysItOut();
    void listSortsByNameRegardlessOfCase();
    void databaseIsClosedCleanly_data();
    void databaseIsClosedCleanly();
    void oneShotCommandsWatchNoContactFiles_data();
    void oneShotCommandsWatchNoContactFiles();
    void onePersonCommandsReadTheirPersonsFilesOnly_data();
    void onePersonCommandsReadTheirPersonsFilesOnly();
    void onePersonCommandsSeeEveryChange_data();
    void onePersonCommandsSeeEveryChange();
    void cardsNamedByTheirCollectionAreReadWithIt_data();
    void cardsNamedByTheirCollectionAreReadWithIt();
    void onePersonCommandsWarnAsAReadingOfEveryFile();

private:
    // Runs the tool to its end. With withDatabase false no --database option is added, which is
    // how tests reach the default database or supply that option themselves.
    ToolRun run(const QStringList &arguments, bool withDatabase = true) const;
    /** Starts the tool on the test's database without waiting for it. */
    void start(QProcess *process, const QStringList &arguments) const;
    // Starts the tool afresh for each call, so the result shows what is stored in files, with
    // nothing remembered from an earlier command.
    QJsonArray listPersons() const;
    /** The contact URIs of the sample cards: ada-home, ada-work and bruno. */
    QHash<QString, QString> sampleUris() const;
    QString defaultDatabase() const;
    /** The vCard source's index of the contact folder, in the test's cache; empty when there is none. */
    QString folderIndex() const;

    // A pointer, because QTemporaryDir cannot be reassigned: init() puts a new folder in its
    // place, and dropping the old object deletes the previous test's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lives as long as the test object, unlike m_dir. The picture that badUsage_data() writes must
    // exist both while the rows are made and while they run.
    QTemporaryDir m_pictures;
    // The folder named by LUMOPEOPLE_VCARD_PATH. The sample cards lie one level deeper, in
    // m_collection, whose folder name "book" is also the collection's name.
    QString m_book;
    QString m_collection;
    // Passed by run() and start() as --database. Some tests point it elsewhere, such as into a
    // missing folder or onto a small file system, before their first run.
    QString m_database;
    // Normally the built tool; emptyStates() replaces it by a copy and
    // oneShotCommandsWatchNoContactFiles() by strace.
    QString m_program;
    // The folder against which the tool resolves relative arguments. Since it is m_dir,
    // "contacts/book/ada-home.vcf" in a data row names the sample card.
    QString m_workingDirectory;
    // The complete environment of the tool's process. A change affects the runs after it and lasts
    // until the next init().
    QProcessEnvironment m_environment;
};

void LumoPeopleToolTest::initTestCase()
{
    // Concerns the paths that this test process would use. The flag does not reach child
    // processes; the tool gets its folders through the XDG variables set in init().
    QStandardPaths::setTestModeEnabled(true);
}

void LumoPeopleToolTest::init()
{
    // The new folder is created before the assignment deletes the old one, so two tests never get
    // the same path and no card, index or database carries over.
    m_dir = std::make_unique<QTemporaryDir>();
    // A failed check in init() makes Qt Test skip the test function, so no test runs on half a
    // setup.
    QVERIFY(m_dir->isValid());
    m_book = m_dir->filePath(QStringLiteral("contacts"));
    m_collection = m_book + QLatin1String("/book");
    m_database = m_dir->filePath(QStringLiteral("persons.db"));
    // LUMOPEOPLE_TOOL has to be a string literal: QStringLiteral needs one here, and
    // badUsage_data() joins it to another literal.
    m_program = QStringLiteral(LUMOPEOPLE_TOOL);
    m_workingDirectory = m_dir->path();
    // mkpath() creates the parent "contacts" along with the collection.
    QVERIFY(QDir().mkpath(m_collection));
    // Only "data" is created, not "data/contacts" or "data/orvel". Tests depend on their absence
    // to see whether the tool creates the default contact folder or the default database.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("data"))));
    QVERIFY(writeFile(m_collection + QLatin1String("/ada-home.vcf"), s_adaHome));
    QVERIFY(writeFile(m_collection + QLatin1String("/ada-work.vcf"), s_adaWork));
    QVERIFY(writeFile(m_collection + QLatin1Char('/') + s_brunoFile, s_bruno));

    // Starts anew from the environment of the test process, which discards the changes of the
    // previous test.
    m_environment = QProcessEnvironment::systemEnvironment();
    // The tool has to find its plugins relative to itself.
    m_environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    // Inherited logging rules could add lines to standard error, which many tests compare exactly.
    // Tests that need debug output insert their own rule.
    m_environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), m_book);
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    // Nor may any data source see the user's own configuration or cache.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    // An empty cache for each test means that no index exists at first. The first command has to
    // read the cards themselves, and folderIndex() finds what it wrote.
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir->filePath(QStringLiteral("cache")));
}

void LumoPeopleToolTest::start(QProcess *process, const QStringList &arguments) const
{
    // The caller owns the process and must keep it alive. Only environment, folder and arguments
    // are set here, so a read channel chosen by the caller beforehand stays as it is.
    process->setProcessEnvironment(m_environment);
    process->setWorkingDirectory(m_workingDirectory);
    process->start(m_program, QStringList{QStringLiteral("--database"), m_database} + arguments);
}

ToolRun LumoPeopleToolTest::run(const QStringList &arguments, bool withDatabase) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setWorkingDirectory(m_workingDirectory);
    // The option stands in front of the command, as a user may type it. Both kinds of call add the
    // arguments unchanged after it.
    process.start(m_program, (withDatabase ? QStringList{QStringLiteral("--database"), m_database} : QStringList()) + arguments);
    ToolRun result;
    // Only a guard against a hanging tool, far beyond any normal run.
    if (!process.waitForFinished(120000)) {
        // The second wait lets the killed process end before the QProcess is destroyed. The result
        // keeps the exit code -1, and the added line tells why.
        process.kill();
        process.waitForFinished();
        result.errorLines << QStringLiteral("the tool did not finish");
        return result;
    }
    // The exit code means something only after a normal end; after a crash the field keeps its -1.
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    // waitForFinished() has already collected both channels in QProcess's buffers, so the tool
    // could not block on a full pipe and nothing is lost by reading afterwards.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.errorLines = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

QJsonArray LumoPeopleToolTest::listPersons() const
{
    const ToolRun listing = run({QStringLiteral("list"), QStringLiteral("--json")});
    // A failed listing is only warned about. The caller gets an empty array, or whatever was
    // printed, and fails at its own comparison with the tool's message in the log.
    if (listing.exitCode != 0) {
        qWarning() << "list failed:" << listing.errorLines;
    }
    return parseJson(listing.out).array();
}

// Learns the URIs by running a listing, so no test has to build them. Call it while the folder
// holds just the three sample cards and none is merged, because the keys are chosen by
// elimination.
QHash<QString, QString> LumoPeopleToolTest::sampleUris() const
{
    QHash<QString, QString> uris;
    const QJsonArray persons = listPersons();
    for (const QJsonValue &person : persons) {
        const QJsonObject record = person.toObject();
        const QString name = record.value(QLatin1String("name")).toString();
        // Both Adas have the same name, so the address that s_adaHome alone contains tells them
        // apart.
        const bool home = record.value(QLatin1String("emails")).toArray().contains(QStringLiteral("ada@example.org"));
        for (const QString &uri : contactUris(record)) {
            // Whatever is neither Bruno nor the home Ada counts as "ada-work". For a merged Ada
            // both URIs would be filed under "ada-home", the second replacing the first, which is
            // why tests call this before they merge.
            uris.insert(name == QLatin1String("Bruno Stark") ? QStringLiteral("bruno") : home ? QStringLiteral("ada-home") : QStringLiteral("ada-work"), uri);
        }
    }
    return uris;
}

QString LumoPeopleToolTest::folderIndex() const
{
    const QDir folder(m_dir->filePath(QStringLiteral("cache/lumopeople/vcard")));
    const QStringList indexes = folder.entryList({QStringLiteral("*.index")}, QDir::Files);
    // Two or more indexes also give an empty string. A check for a non-empty result therefore
    // confirms that exactly one index exists.
    return indexes.size() == 1 ? folder.filePath(indexes.first()) : QString();
}

QString LumoPeopleToolTest::defaultDatabase() const
{
    // Below the XDG_DATA_HOME that init() sets, so it is a path in the test's own folder and never
    // the user's database.
    return m_dir->filePath(QStringLiteral("data/orvel/persondb"));
}

void LumoPeopleToolTest::badUsage_data()
{
    // The second column is a piece of text that the single error line must contain. It usually
    // names the offending option, key or value, so a row fails if the tool rejects the command for
    // another reason.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("no command") << QStringList() << "no command";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "\"frobnicate\"";
    QTest::newRow("unknown option") << QStringList{"--colour", "list"} << "colour";
    QTest::newRow("help-all is not offered") << QStringList{"--help-all"} << "help-all";
    QTest::newRow("show without id") << QStringList{"show"} << "show ID";
    QTest::newRow("show with two ids") << QStringList{"show", "a:1", "a:2"} << "show ID";
    // The ID has a valid form, so that the missing second one is what is left to complain about.
    QTest::newRow("merge of one id") << QStringList{"merge", "vcard:x"} << "merge ID ID...";
    QTest::newRow("json on merge") << QStringList{"--json", "merge", "a:1", "a:2"} << "--json";
    QTest::newRow("collection outside add") << QStringList{"--collection", "book", "list"} << "--collection";
    QTest::newRow("source outside add") << QStringList{"--source", "vcard", "delete", "a:1"} << "--source applies to add";
    QTest::newRow("empty source") << QStringList{"--source=", "add", "name=A"} << "--source needs";
    // The source itself is named correctly as an option value; it is the combination with
    // --collection that must be refused, before any question of whether that source is installed.
    QTest::newRow("collection of another source") << QStringList{"--source", "carddav", "--collection", "book", "add", "name=A"}
                                                  << "--collection applies to the data source vcard, not to carddav";
    // This test runs without the option that run() could add, so the empty value is the one
    // database path the tool sees.
    QTest::newRow("empty database path") << QStringList{"--database=", "list"} << "--database";
    QTest::newRow("add without value") << QStringList{"add", "nameonly"} << "\"nameonly\"";
    QTest::newRow("add with a key twice") << QStringList{"add", "name=A", "name=B"} << "\"name\"";
    QTest::newRow("add of an unknown key lists the known ones")
        << QStringList{"add", "name=A", "colour=red"} << "unknown key \"colour\"; the keys are name, email, all-email";
    QTest::newRow("add without a name") << QStringList{"add", "email=a@example.org"} << "name=NAME";
    QTest::newRow("add with an empty name") << QStringList{"add", "name="} << "name=NAME";
    // Blanks alone count as no name, although the value is not empty and a valid address follows.
    QTest::newRow("add with a blank name") << QStringList{"add", "name=  ", "email=a@example.org"} << "name=NAME";
    // The shape of the date is right, but February has no 30th day; the next row covers text that
    // is no date at all.
    QTest::newRow("add with a day that does not exist") << QStringList{"add", "name=A", "birthday=1985-02-30"} << "birthday \"1985-02-30\"";
    QTest::newRow("add with a birthday in words") << QStringList{"add", "name=A", "birthday=next week"} << "birthday \"next week\"";
    QTest::newRow("add with a missing picture") << QStringList{"add", "name=A", "picture=/nowhere/a.png"} << "picture \"/nowhere/a.png\"";
    // The two literals join into one argument. The tool's own binary serves as a file that surely
    // exists and is no picture, unlike the missing file of the row before.
    QTest::newRow("add with a picture that is no image") << QStringList{"add", "name=A", "picture=" LUMOPEOPLE_TOOL} << "cannot be read as an image";
    // The rows are made before init() makes m_dir.
    QVERIFY(m_pictures.isValid());
    // The picture claims 20000 x 20000 = 400000000 pixels, ten times the limit of 40000000 that
    // the message names, so the tool has to refuse it by its dimensions.
    const QString bomb = m_pictures.filePath(QStringLiteral("bomb.png"));
    QFile bombFile(bomb);
    QVERIFY(bombFile.open(QIODevice::WriteOnly));
    QVERIFY(bombFile.write(TestPicture::blackPng(QSize(20000, 20000))) > 0);
    // Closing flushes the data; the tool opens the file from another process later.
    bombFile.close();
    QTest::newRow("add with a picture too large to decode")
        << QStringList{"add", "name=A", "picture=" + bomb}
        << QStringLiteral("picture \"%1\" has 20000 x 20000 pixels; a picture may have at most 40000000").arg(bomb);
    QTest::newRow("add with a picture of another scheme") << QStringList{"add", "name=A", "picture=ftp://example.org/a.png"}
                                                          << "picture \"ftp://example.org/a.png\"";
}

void LumoPeopleToolTest::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    // Runs without --database, so a database created by mistake would appear at the default path,
    // where the last check looks.
    const ToolRun result = run(arguments, false);
    // 2 stands for a command line that makes no sense, as distinct from 1, which
    // refusedOperations() expects for well-formed commands that cannot be carried out.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    // Exactly one line: neither a usage text nor a second message from a library may accompany the
    // complaint. The size is checked before first() is called.
    QCOMPARE(result.errorLines.size(), 1);
    QVERIFY2(result.errorLines.first().startsWith(QLatin1String("lumopeople: ")), qPrintable(result.errorLines.first()));
    QVERIFY2(result.errorLines.first().contains(complaint), qPrintable(result.errorLines.first()));
    // Nothing was written: no card, no database.
    QCOMPARE(filesBelow(m_book).size(), 3);
    QVERIFY(!QFile::exists(defaultDatabase()));
}

void LumoPeopleToolTest::helpAndVersion()
{
    const ToolRun version = run({QStringLiteral("--version")}, false);
    QCOMPARE(version.exitCode, 0);
    // Requires three numeric parts and one final newline with nothing around them, whatever the
    // version is.
    QVERIFY2(QRegularExpression(QStringLiteral("^lumopeople \\d+\\.\\d+\\.\\d+\\n$")).match(version.out).hasMatch(), qPrintable(version.out));

    const ToolRun help = run({QStringLiteral("--help")}, false);
    QCOMPARE(help.exitCode, 0);
    QCOMPARE(help.errorLines, QStringList());
    // Pieces of text that the help must contain somewhere; their order and layout are left open.
    // The exit codes among them are the ones that the other tests compare.
    const QStringList mentions{"list",          "show ID",        "duplicates",         "merge ID ID...",   "unmerge ID",
                               "add KEY=VALUE...", "delete ID",   "--json",             "--database <path>", "--collection <name>", "--source <id>", "vcard (the default)",
                               "--verbose",     "orvel://N",      "vcard:...",  "path/to/a.vcf",    "LUMOPEOPLE_VCARD_PATH",
                               "XDG_DATA_HOME", "$XDG_DATA_HOME/contacts", "Exit status: 0", "1 refused",   "2 bad usage",
                               "birthday",      "picture"};
    for (const QString &mention : mentions) {
        QVERIFY2(help.out.contains(mention), qPrintable(mention));
    }
    // The paths as they are for this user.
    QVERIFY2(help.out.contains(defaultDatabase()), qPrintable(help.out));
    QVERIFY2(help.out.contains(m_dir->filePath(QStringLiteral("data/contacts"))), qPrintable(help.out));
    // badUsage() expects this option to be refused, so the help must not offer it.
    QVERIFY(!help.out.contains(QLatin1String("--help-all")));
}

void LumoPeopleToolTest::listsPersonsAsJson()
{
    const QJsonArray persons = listPersons();
    // The listing is sorted by name, so the Adas come first and Bruno last. Which Ada is at index
    // 0 depends on their IDs, hence the search by address below.
    QCOMPARE(names(persons), (QStringList{"Ada Quill", "Ada Quill", "Bruno Stark"}));
    for (const QJsonValue &value : persons) {
        const QJsonObject person = value.toObject();
        const QStringList uris = contactUris(person);
        // Nothing is merged yet, so each person consists of one contact.
        QCOMPARE(uris.size(), 1);
        QCOMPARE(QUrl(uris.first()).scheme(), QStringLiteral("vcard"));
        // A contact of no stored person is a person of its own, named by its URI.
        QCOMPARE(idOf(person), uris.first());
    }
    const auto found = std::find_if(persons.begin(), persons.end(), [](const QJsonValue &person) {
        return person.toObject().value(QLatin1String("emails")).toArray().contains(QStringLiteral("ada@example.org"));
    });
    // Guards the dereference that follows: without a match, found would be the end iterator.
    QVERIFY(found != persons.end());
    const QJsonObject adaHome = found->toObject();
    QCOMPARE(adaHome.value(QLatin1String("emails")).toArray(), QJsonArray{QStringLiteral("ada@example.org")});
    QCOMPARE(adaHome.value(QLatin1String("phoneNumbers")).toArray(), QJsonArray{QStringLiteral("+1 555 0101")});
    QCOMPARE(adaHome.value(QLatin1String("groups")).toArray(), QJsonArray{QStringLiteral("Friends")});

    const ToolRun text = run({QStringLiteral("list")});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.errorLines, QStringList());
    const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.last().startsWith(QLatin1String("Bruno Stark")), qPrintable(lines.last()));
    // A line of the text listing begins with the name and ends with the person's ID, which for an
    // unmerged contact is its URI.
    QVERIFY2(lines.last().endsWith(contactUris(persons.at(2).toObject()).first()), qPrintable(lines.last()));
}

void LumoPeopleToolTest::proposesDuplicates()
{
    const QJsonArray persons = listPersons();
    QCOMPARE(persons.size(), 3);
    // A set, because which Ada comes first in the pair does not matter to this check.
    const QSet<QString> adas{idOf(persons.at(0)), idOf(persons.at(1))};

    const ToolRun result = run({QStringLiteral("duplicates"), QStringLiteral("--json")});
    QCOMPARE(result.exitCode, 0);
    const QJsonArray matches = parseJson(result.out).array();
    // Three persons form three possible pairs; the two with Bruno must not be proposed.
    QCOMPARE(matches.size(), 1);
    const QJsonObject match = matches.first().toObject();
    const QSet<QString> matched{idOf(match.value(QLatin1String("first"))), idOf(match.value(QLatin1String("second")))};
    QCOMPARE(matched, adas);
    // The Adas' addresses differ, so the equal name has to stand as the only reason.
    QCOMPARE(match.value(QLatin1String("reasons")).toArray(), QJsonArray{QStringLiteral("name")});

    // The text names the reason by the same word.
    const ToolRun text = run({QStringLiteral("duplicates")});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.out, QStringLiteral("Ada Quill: %1  ~  %2  (name)\n").arg(idOf(match.value(QLatin1String("first"))), idOf(match.value(QLatin1String("second")))));
}

void LumoPeopleToolTest::allDuplicatesAreRatedUntilDeclaredDistinct()
{
    // The home Ada once more, written otherwise: the same address in other case.
    QVERIFY(writeFile(m_collection + QLatin1String("/ada-caps.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:QUILL\\, ada\r\nEMAIL:ADA@Example.org\r\nEND:VCARD\r\n"));
    QString home;
    QString caps;
    for (const QJsonValue &person : listPersons()) {
        const QJsonArray emails = person.toObject().value(QLatin1String("emails")).toArray();
        // contains() on a JSON array compares exactly, so the two spellings of one address still
        // tell the cards apart here, although the tool is expected to treat them as equal.
        if (emails.contains(QStringLiteral("ada@example.org"))) {
            home = idOf(person);
        } else if (emails.contains(QStringLiteral("ADA@Example.org"))) {
            caps = idOf(person);
        }
    }
    QVERIFY(!home.isEmpty() && !caps.isEmpty());
    // Runs a command and maps each unordered pair of IDs to its reasons and confidence, so the
    // checks do not depend on which ID the tool calls "first".
    const auto pairsOf = [this](const QStringList &arguments) {
        const ToolRun result = run(arguments);
        QHash<QSet<QString>, QString> pairs;
        for (const QJsonValue &value : parseJson(result.out).array()) {
            const QJsonObject match = value.toObject();
            const QStringList reasons = match.value(QLatin1String("reasons")).toVariant().toStringList();
            // The reasons are joined by commas and followed by a semicolon and the confidence,
            // which gives values such as "similar-name,email;strong".
            pairs.insert({idOf(match.value(QLatin1String("first"))), idOf(match.value(QLatin1String("second")))},
                         reasons.join(QLatin1Char(',')) + QLatin1Char(';') + match.value(QLatin1String("confidence")).toString());
        }
        return pairs;
    };
    const QStringList all{QStringLiteral("--json"), QStringLiteral("duplicates"), QStringLiteral("--all")};
    // The work Ada has another address: her name alone is no match in this mode.
    const QHash<QSet<QString>, QString> extended = pairsOf(all);
    // Four contacts form six pairs. Only the home and the caps card share an address, so a single
    // pair is left.
    QCOMPARE(extended.size(), 1);
    QCOMPARE(extended.value({home, caps}), QStringLiteral("similar-name,email;strong"));
    // The plain mode finds one pair too, this time by the equal names of the home and work cards;
    // "QUILL, ada" is not the same name to it.
    QCOMPARE(pairsOf({QStringLiteral("--json"), QStringLiteral("duplicates")}).size(), 1);
    const ToolRun text = run({QStringLiteral("duplicates"), QStringLiteral("--all")});
    QVERIFY2(text.out.contains(QLatin1String("  (similar-name, email; strong)\n")), qPrintable(text.out));

    // The IDs are given in the other order than in the lookup above; the declaration has to hold
    // for the pair either way.
    const ToolRun distinct = run({QStringLiteral("distinct"), caps, home});
    QCOMPARE(distinct.exitCode, 0);
    QCOMPARE(distinct.errorLines, QStringList());
    QCOMPARE(pairsOf(all).size(), 0);
    // A person cannot be declared distinct from itself; the same ID twice is refused.
    QCOMPARE(run({QStringLiteral("distinct"), home, home}).exitCode, 1);
}

void LumoPeopleToolTest::distinctStoresEveryPairOrNone()
{
    const ToolRun merge = run({QStringLiteral("merge"), m_collection + QLatin1String("/ada-home.vcf"), m_collection + QLatin1String("/ada-work.vcf")});
    QCOMPARE(merge.out, QStringLiteral("orvel://1\n"));
    const QString bruno = m_collection + QLatin1Char('/') + s_brunoFile;
    {
        // The database takes the first of the two pairs and refuses the second.
        const SqliteFile database(m_database);
        // The first insert finds the table empty, so the condition is false and it passes. The
        // second finds one row and is aborted. The table must exist already, which it does because
        // the merge above created the database.
        QVERIFY(database.exec(QStringLiteral("CREATE TRIGGER refuseSecondPair BEFORE INSERT ON distinctContacts"
                                             " WHEN (SELECT COUNT(*) FROM distinctContacts) > 0 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    const ToolRun refused = run({QStringLiteral("distinct"), QStringLiteral("orvel://1"), bruno});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.errorLines.size(), 1);
    // 0 instead of 1 shows that the pair accepted first was taken back when the second failed. A
    // failed query would give -1 and not pass as an empty table.
    QCOMPARE(SqliteFile(m_database).number(QStringLiteral("SELECT COUNT(*) FROM distinctContacts")), 0);

    // With the trigger gone the same command must succeed, which shows that the refusal left
    // nothing behind that blocks a repetition.
    QVERIFY(SqliteFile(m_database).exec(QStringLiteral("DROP TRIGGER refuseSecondPair")));
    const ToolRun declared = run({QStringLiteral("distinct"), QStringLiteral("orvel://1"), bruno});
    QCOMPARE(declared.exitCode, 0);
    // One row for each pair: ada-home with Bruno and ada-work with Bruno.
    QCOMPARE(SqliteFile(m_database).number(QStringLiteral("SELECT COUNT(*) FROM distinctContacts")), 2);
}

void LumoPeopleToolTest::sortsDuplicates()
{
    // Five Adas make ten pairs, two Brunos one.
    for (const QString &name : {QStringLiteral("ada-3"), QStringLiteral("ada-4"), QStringLiteral("ada-5")}) {
        // Three more cards of the same name join ada-home and ada-work. They have neither UID nor
        // address, so only the name can pair them.
        QVERIFY(writeFile(m_collection + QLatin1Char('/') + name + QLatin1String(".vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada Quill\r\nEND:VCARD\r\n"));
    }
    // Listed first, though its name sorts last.
    QVERIFY(writeFile(m_collection + QLatin1String("/0-bruno.vcf"), s_bruno));
    const ToolRun json = run({QStringLiteral("duplicates"), QStringLiteral("--json")});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray matches = parseJson(json.out).array();
    // Five equal names give 5 x 4 / 2 = 10 pairs, and the two Brunos add one.
    QCOMPARE(matches.size(), 11);
    QStringList expected;
    // One key per pair: name, first ID, second ID. QStringList compares element by element, so
    // is_sorted() looks at the IDs only where the names are equal.
    QList<QStringList> keys;
    for (const QJsonValue &value : matches) {
        const QJsonValue first = value.toObject().value(QLatin1String("first"));
        const QJsonValue second = value.toObject().value(QLatin1String("second"));
        const QString name = first.toObject().value(QLatin1String("name")).toString();
        keys.append({name, idOf(first), idOf(second)});
        expected.append(QStringLiteral("%1: %2  ~  %3  (name)").arg(name, idOf(first), idOf(second)));
    }
    // By name, then by the IDs of the pair, in JSON and text alike.
    QVERIFY(std::is_sorted(keys.cbegin(), keys.cend()));
    QCOMPARE(keys.first().first(), QStringLiteral("Ada Quill"));
    QCOMPARE(keys.last().first(), QStringLiteral("Bruno Stark"));
    const ToolRun text = run({QStringLiteral("duplicates")});
    // The expected lines were built from the JSON in its own order, so this one comparison checks
    // both the layout of the text and that the two outputs sort alike.
    QCOMPARE(text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

void LumoPeopleToolTest::mergeAndUnmergeRoundTrip()
{
    // Kept for the last line of the test, where the listing after unmerge must equal it
    // completely.
    const QJsonArray before = listPersons();
    QCOMPARE(before.size(), 3);
    const QString adaA = idOf(before.at(0));
    const QString adaB = idOf(before.at(1));
    const QString bruno = idOf(before.at(2));

    const ToolRun merge = run({QStringLiteral("merge"), adaA, adaB});
    QCOMPARE(merge.exitCode, 0);
    QCOMPARE(merge.out, QStringLiteral("orvel://1\n"));
    QCOMPARE(merge.errorLines, QStringList());

    const QJsonArray merged = listPersons();
    QCOMPARE(names(merged), (QStringList{"Ada Quill", "Bruno Stark"}));
    QCOMPARE(idOf(merged.at(0)), QStringLiteral("orvel://1"));
    const QStringList mergedUris = contactUris(merged.at(0).toObject());
    // Compared as sets, because the order of a person's contacts does not matter here.
    QCOMPARE(QSet<QString>(mergedUris.cbegin(), mergedUris.cend()), (QSet<QString>{adaA, adaB}));

    // A contact URI finds its person, which aggregates the e-mail addresses of both cards.
    const ToolRun show = run({QStringLiteral("show"), adaB, QStringLiteral("--json")});
    QCOMPARE(show.exitCode, 0);
    const QJsonObject person = parseJson(show.out).object();
    QCOMPARE(idOf(person), QStringLiteral("orvel://1"));
    QCOMPARE(person.value(QLatin1String("emails")).toArray().size(), 2);
    const ToolRun showText = run({QStringLiteral("show"), QStringLiteral("orvel://1")});
    QCOMPARE(showText.exitCode, 0);
    QVERIFY(showText.out.contains(QLatin1String("Name:      Ada Quill\n")));
    // In the text listing the merged person's contacts follow it.
    const ToolRun listText = run({QStringLiteral("list")});
    QCOMPARE(listText.exitCode, 0);
    // Four lines: the merged Ada, her two contacts and Bruno.
    QCOMPARE(listText.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 4);

    const ToolRun duplicates = run({QStringLiteral("duplicates"), QStringLiteral("--json")});
    QCOMPARE(duplicates.exitCode, 0);
    // The Adas are one person now, so the pair that was proposed before the merge has to vanish.
    QCOMPARE(parseJson(duplicates.out).array(), QJsonArray());

    // A contact that already belongs to a person cannot join another one.
    const ToolRun again = run({QStringLiteral("merge"), adaA, bruno});
    QCOMPARE(again.exitCode, 1);
    // The message quotes the ID as it was given and suggests the person's ID, with which the merge
    // would be accepted.
    QCOMPARE(again.errorLines, QStringList{QStringLiteral("lumopeople: the contact \"%1\" is already in orvel://1 (merge orvel://1 instead)").arg(adaA)});
    QCOMPARE(listPersons().size(), 2);

    const ToolRun unmerge = run({QStringLiteral("unmerge"), QStringLiteral("orvel://1")});
    QCOMPARE(unmerge.exitCode, 0);
    QCOMPARE(unmerge.errorLines, QStringList());
    // Compares names, IDs, order and contact data at once: after unmerge nothing in the listing
    // may differ from the state before the merge.
    QCOMPARE(listPersons(), before);
}

void LumoPeopleToolTest::mergesSurviveMovingTheContactFolder_data()
{
    QTest::addColumn<bool>("storedAbsolute");
    // In this row the database keeps the URIs just as the merge stored them; the other row
    // rewrites them to absolute paths first.
    QTest::newRow("merged now") << false;
    QTest::newRow("stored with the absolute URIs of earlier versions") << true;
}

void LumoPeopleToolTest::mergesSurviveMovingTheContactFolder()
{
    QFETCH(bool, storedAbsolute);
    // Named from the configured folder "contacts" on; Bruno has no UID and is named by his file.
    const QStringList uris{QStringLiteral("vcard:contacts/book/bruno%20stark.vcf"),
                           QStringLiteral("vcard:contacts/book?uid=8d3c1a52-0000-4000-8000-000000000002"),
                           QStringLiteral("vcard:contacts/book?uid=urn%3Auuid%3A8d3c1a52-0000-4000-8000-000000000001")};
    const ToolRun merge = run({QStringLiteral("merge"), m_collection + QLatin1String("/ada-home.vcf"), m_collection + QLatin1String("/ada-work.vcf"),
                               m_collection + QLatin1Char('/') + s_brunoFile});
    QCOMPARE(merge.exitCode, 0);
    QCOMPARE(merge.out, QStringLiteral("orvel://1\n"));
    // The same contacts as earlier versions named them, by the collection's absolute path.
    const QString collection = QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(m_collection).canonicalFilePath(), "/"));
    // Parallel to uris: the same index names the same contact, which the update loop needs. The
    // %20 and %3A in the formats look like place markers to arg(), but it replaces the lowest
    // number, and that is %1.
    const QStringList absolute{QStringLiteral("vcard:%1/bruno%20stark.vcf").arg(collection),
                               QStringLiteral("vcard:%1?uid=8d3c1a52-0000-4000-8000-000000000002").arg(collection),
                               QStringLiteral("vcard:%1?uid=urn%3Auuid%3A8d3c1a52-0000-4000-8000-000000000001").arg(collection)};
    if (storedAbsolute) {
        const SqliteFile database(m_database);
        for (int i = 0; i < uris.size(); ++i) {
            // Both strings go into one arg() call, which replaces the markers in a single pass, so
            // percent sequences inside an inserted URI are not taken for markers.
            QVERIFY(database.exec(QStringLiteral("UPDATE persons SET contactID = '%1' WHERE contactID = '%2'").arg(absolute.at(i), uris.at(i))));
        }
        // An UPDATE that matches no row succeeds as well. Counting the three absolute URIs proves
        // that each update found its row and that the merge had stored exactly the strings in
        // uris.
        QCOMPARE(database.number(QStringLiteral("SELECT COUNT(*) FROM persons WHERE contactID LIKE 'vcard:/%'")), 3);
        // A pair declared distinct moves along; a URI of a folder no longer configured stays.
        QVERIFY(database.exec(QStringLiteral("INSERT INTO distinctContacts VALUES ('vcard:/nowhere/x.vcf', '%1')").arg(absolute.at(2))));
    }
    // A plain listing has to be enough to recognise the stored contacts, and in the second row
    // also to bring the stored URIs up to date, as the following query checks.
    const QJsonArray merged = listPersons();
    QCOMPARE(merged.size(), 1);
    QCOMPARE(idOf(merged.at(0)), QStringLiteral("orvel://1"));
    // A comparison of lists, so the order counts too: the contacts come sorted by URI, where "/"
    // sorts before "?" and "8" before "u".
    QCOMPARE(contactUris(merged.at(0).toObject()), uris);
    if (storedAbsolute) {
        // Looks for one row whose first URI is untouched and whose second has become the short
        // form. That distinguishes converting what is known from rewriting whatever is absolute.
        const SqliteFile database(m_database);
        QCOMPARE(database.number(QStringLiteral("SELECT COUNT(*) FROM distinctContacts WHERE firstContactID = 'vcard:/nowhere/x.vcf'"
                                                " AND secondContactID = '%1'")
                                     .arg(uris.at(2))),
                 1);
    }
    // A URI of that form, kept in a script, still names its contact.
    for (const QString &uri : absolute) {
        // Run for each of the three absolute URIs in both rows, so the old form has to work as an
        // argument regardless of what the database holds.
        const ToolRun show = run({QStringLiteral("show"), uri, QStringLiteral("--json")});
        QCOMPARE(show.exitCode, 0);
        QCOMPARE(idOf(parseJson(show.out).object()), QStringLiteral("orvel://1"));
    }

    // Moved elsewhere, and configured there.
    const QString moved = m_dir->filePath(QStringLiteral("another home/contacts"));
    // QDir::rename() does not create missing parents, so the new one is made first.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("another home"))));
    // Only the folders above change; the last one is still called "contacts", and that is where
    // the stored URIs begin.
    QVERIFY(QDir().rename(m_book, moved));
    // From here on the tool is told the new place. The database is the same file as before.
    m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), moved);
    const QJsonArray afterMove = listPersons();
    QCOMPARE(afterMove.size(), 1);
    QCOMPARE(idOf(afterMove.at(0)), QStringLiteral("orvel://1"));
    // The very same URIs as before the move, so neither the database nor a script that keeps them
    // needs a change.
    QCOMPARE(contactUris(afterMove.at(0).toObject()), uris);
    // A file path has to work at the new place too, where it leads to the same stored person.
    const ToolRun show = run({QStringLiteral("show"), moved + QLatin1String("/book/ada-work.vcf"), QStringLiteral("--json")});
    QCOMPARE(show.exitCode, 0);
    QCOMPARE(idOf(parseJson(show.out).object()), QStringLiteral("orvel://1"));
}

void LumoPeopleToolTest::refusedOperations_data()
{
    // Commands that are well formed but cannot be carried out. The complaint must quote the ID
    // that was given, so for two unknown IDs the rows expect the first one.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("show of an unknown id") << QStringList{"show", "vcard:///nowhere/x.vcf"} << "no contact \"vcard:///nowhere/x.vcf\"";
    QTest::newRow("show of an unknown person") << QStringList{"show", "orvel://7"} << "no person \"orvel://7\"";
    QTest::newRow("merge of contacts no source lists") << QStringList{"merge", "vcard:///nowhere/a.vcf", "vcard:///nowhere/b.vcf"}
                                                       << "no contact \"vcard:///nowhere/a.vcf\"";
    QTest::newRow("merge of another scheme") << QStringList{"merge", "other:1", "other:2"} << "no contact \"other:1\"";
    QTest::newRow("merge of unknown persons") << QStringList{"merge", "orvel://7", "orvel://8"} << "no person \"orvel://7\"";
    QTest::newRow("unmerge of an id stored nowhere") << QStringList{"unmerge", "vcard:///nowhere/x.vcf"} << "\"vcard:///nowhere/x.vcf\"";
    QTest::newRow("unmerge of an unknown person") << QStringList{"unmerge", "orvel://7"} << "no person \"orvel://7\"";
    QTest::newRow("delete outside the address book") << QStringList{"delete", "vcard:///etc/passwd"} << "\"vcard:///etc/passwd\"";
    QTest::newRow("delete of another scheme") << QStringList{"delete", "other:1"} << "\"other:1\"";
    // A file path that names no file gets its own reason, "no such file", where an unknown URI is
    // merely called no contact.
    QTest::newRow("delete of a missing file") << QStringList{"delete", "/nowhere/x.vcf"} << "no contact \"/nowhere/x.vcf\": no such file";
    QTest::newRow("add into an unknown collection") << QStringList{"--collection", "nowhere", "add", "name=Cora Lind"}
                                                    << "no collection \"nowhere\" in \"%book\"; its collections are book";
    QTest::newRow("add into an unknown source") << QStringList{"--source", "nowhere", "add", "name=Cora Lind"}
                                                << "no editable data source \"nowhere\" is installed; the editable ones are ";
}

void LumoPeopleToolTest::refusedOperations()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    // The folder differs from row to row and does not exist yet when the rows are made, so its
    // path is filled in only now.
    complaint.replace(QLatin1String("%book"), m_book);
    const ToolRun result = run(arguments);
    // 1 means refused, as against 2 for a bad command line.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.errorLines.size(), 1);
    QVERIFY2(result.errorLines.first().startsWith(QLatin1String("lumopeople: ")), qPrintable(result.errorLines.first()));
    QVERIFY2(result.errorLines.first().contains(complaint), qPrintable(result.errorLines.first()));
    QCOMPARE(filesBelow(m_book).size(), 3);
    const QJsonArray persons = listPersons();
    QCOMPARE(persons.size(), 3);
    for (const QJsonValue &person : persons) {
        QVERIFY(!idOf(person).startsWith(QLatin1String("orvel://")));
    }
}

void LumoPeopleToolTest::mergeNeedsTwoPersons_data()
{
    // Over a database where both Adas are orvel://1.
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("a contact twice") << QStringList{"bruno", "bruno"};
    QTest::newRow("a person twice") << QStringList{"orvel://1", "orvel://1"};
    QTest::newRow("a contact and its person") << QStringList{"ada-home", "orvel://1"};
    QTest::newRow("two contacts of one person") << QStringList{"ada-home", "ada-work"};
}

void LumoPeopleToolTest::mergeNeedsTwoPersons()
{
    QFETCH(QStringList, ids);
    // Taken before the merge, since sampleUris() tells the Adas apart only while they are separate
    // persons.
    const QHash<QString, QString> uris = sampleUris();
    QCOMPARE(run({QStringLiteral("merge"), uris.value(QStringLiteral("ada-home")), uris.value(QStringLiteral("ada-work"))}).out,
             QStringLiteral("orvel://1\n"));
    const QJsonArray before = listPersons();
    for (QString &id : ids) {
        id = uris.value(id, id);
    }

    const ToolRun merge = run(QStringList{QStringLiteral("merge")} + ids);
    QCOMPARE(merge.exitCode, 1);
    QCOMPARE(merge.out, QString());
    QCOMPARE(merge.errorLines.size(), 1);
    QVERIFY2(merge.errorLines.first().startsWith(QLatin1String("lumopeople: nothing to merge")), qPrintable(merge.errorLines.first()));
    // A refusal must leave the listing identical, not just equally long.
    QCOMPARE(listPersons(), before);
}

void LumoPeopleToolTest::filePathsNameContacts_data()
{
    // The second column is the address expected in the shown card. An empty one means Bruno, whose
    // card has none, and also steers which cards the test merges with the path.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("email");
    // Run in the test's folder; %dir stands for it.
    QTest::newRow("relative path") << "contacts/book/ada-home.vcf"
                                   << "ada@example.org";
    QTest::newRow("relative path from above") << "./contacts/../contacts/book/ada-work.vcf"
                                              << "a.quill@example.net";
    QTest::newRow("absolute path with a space") << "%dir/contacts/book/bruno stark.vcf" << QString();
    // In a URL the space has to be written as %20; in the plain path of the row before it stays a
    // space.
    QTest::newRow("file URL") << "file://%dir/contacts/book/bruno%20stark.vcf" << QString();
    QTest::newRow("path through a link") << "%dir/link/ada-home.vcf"
                                         << "ada@example.org";
}

void LumoPeopleToolTest::filePathsNameContacts()
{
    QFETCH(QString, path);
    QFETCH(QString, email);
    // Only the text "%dir" is replaced, so the "%20" in the URL row survives for the tool to
    // decode.
    path.replace(QLatin1String("%dir"), m_dir->path());
    // The link points to the collection's folder, so the path through it differs from the one the
    // tool was configured with although the file is the same.
    QVERIFY(QFile::link(m_collection, m_dir->filePath(QStringLiteral("link"))));

    const ToolRun show = run({QStringLiteral("--json"), QStringLiteral("show"), path});
    QCOMPARE(show.errorLines, QStringList());
    QCOMPARE(show.exitCode, 0);
    const QJsonObject person = parseJson(show.out).object();
    // This shows that the path led to the right card and not just to some card.
    QCOMPARE(person.value(QLatin1String("emails")).toArray(), email.isEmpty() ? QJsonArray() : QJsonArray{email});

    // The same path merges, and unmerges, the contact it names.
    const QString other = m_collection + (email.isEmpty() ? QLatin1String("/ada-home.vcf") : QLatin1String("/bruno stark.vcf"));
    const ToolRun merge = run({QStringLiteral("merge"), path, other});
    QCOMPARE(merge.exitCode, 0);
    QCOMPARE(merge.out, QStringLiteral("orvel://1\n"));
    // Three contacts, two of them merged, leave two persons.
    QCOMPARE(listPersons().size(), 2);
    // Refusals name the contact as the user typed it.
    const QString third = m_collection + (email == QLatin1String("a.quill@example.net") ? QLatin1String("/ada-home.vcf") : QLatin1String("/ada-work.vcf"));
    // The third card is one that the first merge did not use. If the path is ada-work, Bruno was
    // its partner and ada-home is free; in the other rows ada-work is free. The refusal can then
    // only be about the path's own contact.
    const ToolRun again = run({QStringLiteral("merge"), path, third});
    QCOMPARE(again.errorLines, QStringList{QStringLiteral("lumopeople: the contact \"%1\" is already in orvel://1 (merge orvel://1 instead)").arg(path)});
    QCOMPARE(run({QStringLiteral("unmerge"), path}).exitCode, 0);
    // Unmerging by one contact's path dissolves the person as a whole, so all three contacts stand
    // alone again.
    QCOMPARE(listPersons().size(), 3);
}

void LumoPeopleToolTest::filePathsWithoutOneContact_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("complaint");
    // The complaint stops at "(vcard:" because the rest of the URI is not what this row is about.
    // The second card's name is checked separately in the test.
    QTest::newRow("file of two cards") << "%book/export.vcf"
                                       << "\"%book/export.vcf\" holds 2 cards; name one by its URI: Cora Lind (vcard:";
    QTest::newRow("file outside the contact folders") << "%dir/outside.vcf"
                                                      << "no contact \"%dir/outside.vcf\": no data source read a contact from that file";
    QTest::newRow("missing file") << "%book/nobody.vcf"
                                  << "no contact \"%book/nobody.vcf\": no such file";
    // Here the path names the collection's folder itself, which exists but cannot stand for a
    // single contact.
    QTest::newRow("folder") << "%book"
                            << "no contact \"%book\": it is a folder";
}

void LumoPeopleToolTest::filePathsWithoutOneContact()
{
    QFETCH(QString, path);
    QFETCH(QString, complaint);
    // The complaints quote the paths, so both strings need the same replacements.
    for (QString *text : {&path, &complaint}) {
        text->replace(QLatin1String("%book"), m_collection).replace(QLatin1String("%dir"), m_dir->path());
    }
    const QByteArray twoCards = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:cora\r\nFN:Cora Lind\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:dan\r\nFN:Dan Ode\r\nEND:VCARD\r\n";
    QVERIFY(writeFile(m_collection + QLatin1String("/export.vcf"), twoCards));
    // A readable card in the right format, but beside the contact folder. The file exists, so the
    // tool has to say that no data source read it.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("outside.vcf")), s_bruno));

    // Both commands resolve the path in the same way and must complain in the same words; delete
    // in addition must leave the file alone.
    for (const QString &command : {QStringLiteral("show"), QStringLiteral("delete")}) {
        const ToolRun result = run({command, path});
        // value(0) gives an empty string when the tool printed nothing, so the next check fails
        // with a message where first() on an empty list would be invalid.
        const QString line = result.errorLines.value(0);
        QVERIFY2(line.contains(complaint), qPrintable(line));
        // Applies to the row with two cards, whose complaint mentions Cora: there Dan must be
        // listed as well, so that the user can choose. For the other rows the second half is true
        // at once.
        QVERIFY2(line.contains(QLatin1String("Dan Ode")) || !complaint.contains(QLatin1String("Cora")), qPrintable(line));
        QCOMPARE(result.errorLines.size(), 1);
        QCOMPARE(result.exitCode, 1);
    }
    // The three sample cards and export.vcf. The file outside is not below m_book, so four means
    // that delete removed nothing.
    QCOMPARE(filesBelow(m_book).size(), 4);
}

void LumoPeopleToolTest::libraryMessagesStayHidden()
{
    QVERIFY(writeFile(m_collection + QLatin1String("/broken-1.vcf"), s_cardWithoutEnd));
    QVERIFY(writeFile(m_collection + QLatin1String("/broken-2.vcf"), s_cardWithGarbage));

    // Cards with problems make one summary line, whatever the command says after it.
    const ToolRun list = run({QStringLiteral("list")});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.errorLines, QStringList{s_cardProblems});
    // A card with a bad line is still a contact; the warning does not replace its listing.
    QVERIFY(list.out.contains(QLatin1String("Broken Two")));
    const ToolRun merge = run({QStringLiteral("merge"), QStringLiteral("vcard:///nowhere/a.vcf"), QStringLiteral("vcard:///nowhere/b.vcf")});
    QCOMPARE(merge.exitCode, 1);
    // The summary of the cards and then the refusal itself, in that order.
    QCOMPARE(merge.errorLines.size(), 2);
    QCOMPARE(merge.errorLines.first(), s_cardProblems);

    // --verbose shows the source's own messages instead, in their category.
    const ToolRun verbose = run({QStringLiteral("--verbose"), QStringLiteral("list")});
    QCOMPARE(verbose.exitCode, 0);
    // Only a lower bound, because a broken card may cause more than one message.
    QVERIFY2(verbose.errorLines.size() >= 2, qPrintable(verbose.errorLines.join(QLatin1Char('\n'))));
    for (const QString &line : verbose.errorLines) {
        QVERIFY2(line.startsWith(QLatin1String("lumo.people.vcard: ")), qPrintable(line));
    }
    // The option changes what is logged, not the result on standard output.
    QCOMPARE(verbose.out, list.out);

    // A library that cannot open the database would warn too; the tool's line stands alone.
    QVERIFY(writeFile(m_database, "not a database\n"));
    const ToolRun unusable = run({QStringLiteral("list")});
    QCOMPARE(unusable.exitCode, 1);
    QCOMPARE(unusable.errorLines.size(), 1);
}

void LumoPeopleToolTest::unusableDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("arguments");
    // Reading and writing commands alike. The IDs need not exist, because the tool is expected to
    // fail on the database before it looks at them.
    const QList<QStringList> commands{{"list"},
                                      {"--json", "list"},
                                      {"show", "contacts/book/ada-home.vcf"},
                                      {"duplicates"},
                                      {"merge", "orvel://1", "orvel://2"},
                                      {"unmerge", "orvel://1"},
                                      {"delete", "vcard:///nowhere/x.vcf"},
                                      {"add", "name=Cora Lind"}};
    // Each kind is combined with each of the eight commands, which makes 4 x 8 = 32 rows.
    for (const char *kind : {"folder", "text file", "other program's database", "missing folder"}) {
        for (const QStringList &command : commands) {
            QTest::addRow("%s: %s", kind, qPrintable(command.join(QLatin1Char(' ')))) << QString::fromLatin1(kind) << command;
        }
    }
}

void LumoPeopleToolTest::unusableDatabase()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, arguments);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(m_database));
    } else if (kind == QLatin1String("text file")) {
        QVERIFY(writeFile(m_database, "persons: Ada, Bruno\n"));
    } else if (kind == QLatin1String("other program's database")) {
        const SqliteFile other(m_database);
        QVERIFY(other.exec(QStringLiteral("CREATE TABLE notes (text VARCHAR)")));
        QVERIFY(other.exec(QStringLiteral("INSERT INTO notes VALUES ('buy milk')")));
    } else {
        // The folder around the file is missing too. SQLite could create a file but no folder, and
        // the tool is not to create one either, as the last check verifies.
        m_database = m_dir->filePath(QStringLiteral("missing/persons.db"));
    }
    // Empty for the folder and the missing path, the content for the other two kinds; the
    // comparison below then works for all four.
    const QByteArray before = readFile(m_database);

    const ToolRun result = run(arguments);
    QVERIFY2(result.errorLines.value(0).startsWith(QStringLiteral("lumopeople: cannot use the person database \"%1\": ").arg(m_database)),
             qPrintable(result.errorLines.join(QLatin1Char('\n'))));
    QCOMPARE(result.errorLines.size(), 1);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    // A file that is not a person database must be left byte for byte as it was, including the
    // valid SQLite file that belongs to another program.
    QCOMPARE(readFile(m_database), before);
    // Shows for the add row that no card is written when the database cannot be used.
    QCOMPARE(filesBelow(m_book).size(), 3);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("missing"))));
}

void LumoPeopleToolTest::readOnlyDatabase()
{
    const QHash<QString, QString> uris = sampleUris();
    // The database must exist and hold a person before it is made read-only, or there would be
    // nothing to read or to unmerge.
    QCOMPARE(run({QStringLiteral("merge"), uris.value(QStringLiteral("ada-home")), uris.value(QStringLiteral("ada-work"))}).exitCode, 0);
    QVERIFY(QFile::setPermissions(m_database, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Permissions do not bind the superuser; an immutable file does.
    const bool immutable = QFileInfo(m_database).isWritable() && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_database}) == 0;
    // Runs on each way out of the test, including a failed comparison or the skip below. While the
    // flag is set, the temporary folder cannot be deleted.
    const auto release = qScopeGuard([this, immutable] {
        if (immutable) {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_database});
        }
    });
    // Reached when the permissions do not bind this user and chattr failed as well, for example on
    // a file system without that flag.
    if (!immutable && QFileInfo(m_database).isWritable()) {
        QSKIP("the database file cannot be made read-only here");
    }

    // Reading works: the merged person is there.
    QCOMPARE(names(listPersons()), (QStringList{"Ada Quill", "Bruno Stark"}));
    const ToolRun unmerge = run({QStringLiteral("unmerge"), QStringLiteral("orvel://1")});
    // The whole of standard error is one line with the real cause, with no general database error
    // beside it.
    QCOMPARE(unmerge.errorLines, QStringList{QStringLiteral("lumopeople: the person database \"%1\" is read-only").arg(m_database)});
    QCOMPARE(unmerge.exitCode, 1);
    QCOMPARE(names(listPersons()), (QStringList{"Ada Quill", "Bruno Stark"}));

    // A contact deleted from the address book cannot leave its person here, and the user hears so.
    const QString adaHome = uris.value(QStringLiteral("ada-home"));
    const ToolRun remove = run({QStringLiteral("delete"), adaHome});
    // The command has two effects and only one succeeds: the card is deleted, but the stored
    // person keeps the contact. The message reports both, and the exit code counts the command as
    // failed.
    QCOMPARE(remove.errorLines, QStringList{QStringLiteral("lumopeople: deleted the contact \"%1\", but it stays in its person: the person database \"%2\" is read-only")
                                                .arg(adaHome, m_database)});
    QCOMPARE(remove.exitCode, 1);
    // One of the three cards is gone, as the message says.
    QCOMPARE(filesBelow(m_book).size(), 2);
}

void LumoPeopleToolTest::fullDiskIsNoDamagedDatabase()
{
    const SmallFileSystem disk(m_dir->filePath(QStringLiteral("disk")));
    if (!disk.isMounted()) {
        QSKIP("a file system of its own can only be mounted by root");
    }
    // Only the database moves to the small file system; the cards stay in m_dir, so a full disk
    // cannot disturb reading them.
    m_database = m_dir->filePath(QStringLiteral("disk/persons.db"));
    const QHash<QString, QString> uris = sampleUris();
    // Done while there is room, so that a person exists that can be listed and extended later.
    QCOMPARE(run({QStringLiteral("merge"), uris.value(QStringLiteral("ada-home")), uris.value(QStringLiteral("ada-work"))}).exitCode, 0);
    const QString full = QStringLiteral("lumopeople: cannot use the person database \"%1\": the disk is full").arg(m_database);
    // Adds Bruno to the existing person, a change that needs room for writing. The same list of
    // arguments is used again at the end, once there is room.
    const QStringList merge{QStringLiteral("merge"), QStringLiteral("orvel://1"), uris.value(QStringLiteral("bruno"))};
    {
        // Another program keeps the database open, and so its shared memory file in place.
        const SqliteFile other(m_database);
        // SQLite opens a file only when a statement needs it. This query makes the connection take
        // hold of the database before the disk is filled.
        QVERIFY(other.exec(QStringLiteral("SELECT COUNT(*) FROM persons")));
        QVERIFY(disk.fill());
        const ToolRun refused = run(merge);
        QCOMPARE(refused.errorLines, QStringList{full});
        QCOMPARE(refused.exitCode, 1);
        // Reading takes no room.
        QCOMPARE(names(listPersons()), (QStringList{"Ada Quill", "Bruno Stark"}));
    }
    // Alone, the tool cannot even make that file again, once the room it took is used.
    QVERIFY(disk.fill());
    // The other connection has ended with its block, so this listing has no help from files that
    // another program keeps open and fails where the one above succeeded.
    const ToolRun list = run({QStringLiteral("list")});
    QCOMPARE(list.errorLines, QStringList{full});
    QCOMPARE(list.exitCode, 1);

    // The file was sound all along.
    QVERIFY(disk.empty());
    // Asks SQLite itself, independently of the tool, whether the file's structure is intact.
    QCOMPARE(SqliteFile(m_database).text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // Once there is room the same command goes through and the person keeps its ID, so the earlier
    // refusal lost nothing.
    QCOMPARE(run(merge).out, QStringLiteral("orvel://1\n"));
}

void LumoPeopleToolTest::addSaysWhyTheSourceFailed()
{
    const QString folder = m_dir->filePath(QStringLiteral("disk"));
    const SmallFileSystem disk(folder);
    if (!disk.isMounted()) {
        QSKIP("a file system of its own can only be mounted by root");
    }
    // Made after mounting, because a folder created before would be hidden beneath the mounted
    // file system.
    QVERIFY(QDir().mkpath(folder + QLatin1String("/book")));
    QVERIFY(writeFile(folder + QLatin1String("/book/bruno.vcf"), s_bruno));
    // The contact folder itself lies on the small file system this time; the database stays
    // outside it.
    m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), folder);
    QVERIFY(disk.fill());

    // The vCard source says why only in its log; the tool's line tells it without --verbose.
    const ToolRun add = run({QStringLiteral("add"), QStringLiteral("name=Cora Lind")});
    QCOMPARE(add.exitCode, 1);
    QCOMPARE(add.errorLines.size(), 1);
    const QString line = add.errorLines.first();
    // The file name of the new card is the source's own choice, so the line is checked up to the
    // folder here and from its end below.
    QVERIFY2(line.startsWith(QStringLiteral("lumopeople: the data source \"vcard\" did not create the contact: Cannot write \"%1/book/").arg(folder)), qPrintable(line));
    QVERIFY2(line.endsWith(QLatin1String("\"No space left on device\"")), qPrintable(line));
    // No empty or partial card may remain after the failed write. The filler lies one level higher
    // and does not count here.
    QCOMPARE(filesBelow(folder + QLatin1String("/book")), QStringList{QStringLiteral("bruno.vcf")});
}

void LumoPeopleToolTest::damagedPersonsTableIsReported_data()
{
    // The relative paths resolve in m_workingDirectory. The rows name existing cards and the
    // merged person, so nothing but the damage can make these commands fail.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("list as JSON") << QStringList{"--json", "list"};
    QTest::newRow("show") << QStringList{"show", "contacts/book/ada-home.vcf"};
    QTest::newRow("duplicates") << QStringList{"duplicates"};
    QTest::newRow("merge") << QStringList{"merge", "orvel://1", "contacts/book/bruno stark.vcf"};
    QTest::newRow("unmerge") << QStringList{"unmerge", "orvel://1"};
    QTest::newRow("distinct") << QStringList{"distinct", "orvel://1", "contacts/book/bruno stark.vcf"};
    QTest::newRow("delete") << QStringList{"delete", "contacts/book/bruno stark.vcf"};
}

void LumoPeopleToolTest::damagedPersonsTableIsReported()
{
    QFETCH(QStringList, arguments);
    const QHash<QString, QString> uris = sampleUris();
    // A merge first, so that the damaged table has rows whose loss could go unnoticed.
    QCOMPARE(run({QStringLiteral("merge"), uris.value(QStringLiteral("ada-home")), uris.value(QStringLiteral("ada-work"))}).exitCode, 0);
    QVERIFY(damagePersonsTable(m_database));
    const QByteArray damaged = readFile(m_database);

    // Were it read as no persons at all, every contact would show unmerged.
    const ToolRun result = run(arguments);
    QCOMPARE(result.errorLines, QStringList{QStringLiteral("lumopeople: cannot read the person database \"%1\": it is damaged").arg(m_database)});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    // The tool may neither repair nor rewrite the damaged file, which could still hold what a
    // person wants to rescue.
    QCOMPARE(readFile(m_database), damaged);
    // Matters most for the delete row: the card must stay when the tool cannot tell which person
    // it belongs to.
    QCOMPARE(filesBelow(m_book).size(), 3);
}

void LumoPeopleToolTest::busyDatabase_data()
{
    QTest::addColumn<bool>("released");
    QTest::newRow("released while the tool waits") << true;
    QTest::newRow("held on") << false;
}

void LumoPeopleToolTest::busyDatabase()
{
    QFETCH(bool, released);
    const QHash<QString, QString> uris = sampleUris();
    QCOMPARE(run({QStringLiteral("merge"), uris.value(QStringLiteral("ada-home")), uris.value(QStringLiteral("ada-work"))}).exitCode, 0);

    // Another program holds the write lock.
    const SqliteFile other(m_database);
    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first change.
    // The lock lasts until COMMIT or until the connection closes.
    QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
    QProcess tool;
    // waitForReadyRead() reports data on the current read channel, which is standard output by
    // default. The note arrives on standard error, so without this line the loop below would miss
    // it.
    tool.setReadChannel(QProcess::StandardError);
    start(&tool, {QStringLiteral("unmerge"), QStringLiteral("orvel://1")});
    QString errors;
    // Output may come in pieces, so it is collected until the note is complete. The loop also ends
    // when the tool exits or stays silent for a minute, and the check after it then fails with
    // what was received.
    while (!errors.contains(s_busyNote) && tool.waitForReadyRead(60000)) {
        errors += QString::fromUtf8(tool.readAllStandardError());
    }
    QVERIFY2(errors.startsWith(s_busyNote), qPrintable(errors));
    if (released) {
        // The tool is known to be waiting at this moment, so it has to notice the release by
        // itself and carry on.
        QVERIFY(other.exec(QStringLiteral("COMMIT")));
    }
    QVERIFY(tool.waitForFinished(60000));
    // Fetches what arrived after the loop; the earlier part is already in errors.
    errors += QString::fromUtf8(tool.readAllStandardError());
    const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (released) {
        QCOMPARE(lines.size(), 1);
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(listPersons().size(), 3);
    } else {
        // The note that it is waiting and then the reason why it gave up.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.last(), QStringLiteral("lumopeople: the person database \"%1\" is busy (another program holds it)").arg(m_database));
        QCOMPARE(tool.exitCode(), 1);
    }
}

void LumoPeopleToolTest::readingCreatesNoDatabase_data()
{
    QTest::addColumn<bool>("defaultDatabase");
    QTest::newRow("default database") << true;
    QTest::newRow("database option") << false;
}

void LumoPeopleToolTest::readingCreatesNoDatabase()
{
    QFETCH(bool, defaultDatabase);
    // The qualification with this-> is needed because the fetched flag has the same name as the
    // member function and hides it.
    const QString database = defaultDatabase ? this->defaultDatabase() : m_database;
    // The flag is inverted: run() is asked to add --database exactly in the row that does not use
    // the default path.
    const ToolRun list = run({QStringLiteral("--json"), QStringLiteral("list")}, !defaultDatabase);
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.errorLines, QStringList());
    const QJsonArray persons = parseJson(list.out).array();
    QCOMPARE(names(persons), (QStringList{"Ada Quill", "Ada Quill", "Bruno Stark"}));
    const QString bruno = idOf(persons.at(2));

    // Each command is paired with its expected exit code: 0 for the reading ones, 1 for the three
    // that are refused because nothing is stored or found. Not even the refused changes may create
    // a database.
    const QList<QPair<QStringList, int>> commands{{{"list"}, 0},
                                                  {{"show", bruno}, 0},
                                                  {{"duplicates"}, 0},
                                                  {{"unmerge", bruno}, 1},
                                                  {{"unmerge", "orvel://1"}, 1},
                                                  {{"delete", "vcard:///nowhere/x.vcf"}, 1}};
    for (const auto &command : commands) {
        QCOMPARE(run(command.first, !defaultDatabase).exitCode, command.second);
    }
    QVERIFY(!QFile::exists(database));
    QVERIFY(!QFile::exists(QFileInfo(database).path() + QLatin1String("/persondb-wal")));
    // Holds in both rows: neither run may create the default database's folder.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("data/orvel"))));
}

void LumoPeopleToolTest::addsAndDeletesContacts()
{
    const QString picture = m_dir->filePath(QStringLiteral("cora.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // A small, valid picture, the counterpart to those that badUsage() expects to be refused.
    QVERIFY(image.save(picture));
    const ToolRun add = run({QStringLiteral("add"), QStringLiteral("name=Cora Lind"), QStringLiteral("email=cora@example.org"),
                             QStringLiteral("birthday=1985-04-12"), QStringLiteral("picture=") + picture});
    QCOMPARE(add.exitCode, 0);

    const QJsonArray withCora = listPersons();
    QCOMPARE(names(withCora), (QStringList{"Ada Quill", "Ada Quill", "Bruno Stark", "Cora Lind"}));
    const QJsonObject cora = withCora.at(3).toObject();
    QCOMPARE(cora.value(QLatin1String("emails")).toArray(), QJsonArray{QStringLiteral("cora@example.org")});
    // The birthday as vCard writes dates, the picture inline.
    QStringList added = filesBelow(m_book);
    // The new card's file name is chosen by the data source. Removing the three known names from
    // the list leaves that one as its first entry.
    QCOMPARE(added.size(), 4);
    added.removeOne(QStringLiteral("book/ada-home.vcf"));
    added.removeOne(QStringLiteral("book/ada-work.vcf"));
    added.removeOne(QStringLiteral("book/") + s_brunoFile);
    const QByteArray card = readFile(m_book + QLatin1Char('/') + added.first());
    // The date goes in as 1985-04-12 and must be stored without hyphens as 19850412. The line
    // breaks on both sides make sure that the property stands on a line of its own.
    QVERIFY2(card.contains("\r\nBDAY:19850412\r\n"), card.constData());
    QVERIFY2(card.contains("\r\nPHOTO:data:image/png;base64,"), card.constData());

    // Taken from the listing, so the deletion uses the URI that any user would copy from there.
    const QString uri = contactUris(cora).first();
    const ToolRun remove = run({QStringLiteral("delete"), uri});
    QCOMPARE(remove.exitCode, 0);
    QCOMPARE(remove.errorLines, QStringList());
    QCOMPARE(names(listPersons()), (QStringList{"Ada Quill", "Ada Quill", "Bruno Stark"}));

    // The contact is gone, so a second deletion has to be refused with the URI in its message
    // instead of succeeding silently.
    const ToolRun removeAgain = run({QStringLiteral("delete"), uri});
    QCOMPARE(removeAgain.exitCode, 1);
    QCOMPARE(removeAgain.errorLines.size(), 1);
    QVERIFY(removeAgain.errorLines.first().contains(uri));
}

void LumoPeopleToolTest::deletedContactsLeaveTheirPerson()
{
    // Collected while the Adas are still separate persons; both URIs are needed after the merge.
    const QHash<QString, QString> uris = sampleUris();
    const QString adaHome = uris.value(QStringLiteral("ada-home"));
    const QString adaWork = uris.value(QStringLiteral("ada-work"));
    QCOMPARE(run({QStringLiteral("merge"), adaHome, adaWork}).out, QStringLiteral("orvel://1\n"));

    QCOMPARE(run({QStringLiteral("delete"), adaHome}).exitCode, 0);
    const QJsonArray left = listPersons();
    QCOMPARE(names(left), (QStringList{"Ada Quill", "Bruno Stark"}));
    // A person reduced to one contact keeps its stored ID and does not turn back into a person
    // named by its contact's URI.
    QCOMPARE(idOf(left.at(0)), QStringLiteral("orvel://1"));
    QCOMPARE(contactUris(left.at(0).toObject()), QStringList{adaWork});

    // The person goes with its last contact and takes no more contacts.
    const ToolRun last = run({QStringLiteral("delete"), adaWork});
    QCOMPARE(last.errorLines, QStringList());
    QCOMPARE(last.exitCode, 0);
    QCOMPARE(names(listPersons()), QStringList{"Bruno Stark"});
    // The number of a vanished person must not come back to life as a target; the merge is refused
    // as for an ID that was never given out.
    const ToolRun merge = run({QStringLiteral("merge"), QStringLiteral("orvel://1"), uris.value(QStringLiteral("bruno"))});
    QCOMPARE(merge.errorLines, QStringList{QStringLiteral("lumopeople: no person \"orvel://1\"")});
    QCOMPARE(merge.exitCode, 1);
}

void LumoPeopleToolTest::addPrintsTheNewContact_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("collection");
    QTest::newRow("first collection") << QStringList() << "book";
    QTest::newRow("named collection") << QStringList{"--collection", "other"} << "other";
}

void LumoPeopleToolTest::addPrintsTheNewContact()
{
    QFETCH(QStringList, options);
    QFETCH(QString, collection);
    // Created in both rows, so that the row without the option really has two collections to
    // choose from and is expected to take "book".
    QVERIFY(QDir().mkpath(m_book + QLatin1String("/other")));
    const ToolRun add = run(options + QStringList{QStringLiteral("add"), QStringLiteral("name=Cora Lind")});
    QCOMPARE(add.exitCode, 0);
    // The explanation goes to standard error. Standard output then holds the URI alone, which a
    // script can capture.
    QCOMPARE(add.errorLines, QStringList{QStringLiteral("lumopeople: added to the collection \"%1\" of \"%2\"").arg(collection, m_book)});
    const QStringList printed = add.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(printed.size(), 1);

    // The printed URI is the new contact's, and its card lies in the collection, never loose.
    const QJsonArray persons = listPersons();
    QCOMPARE(names(persons).last(), QStringLiteral("Cora Lind"));
    // Two lists of one element: the printed line equals the URI under which the next listing shows
    // the contact.
    QCOMPARE(contactUris(persons.last().toObject()), printed);
    QCOMPARE(QDir(m_book).entryList(QDir::Files), QStringList());
    // "book" holds the three sample cards and the new one, "other" just the new one.
    QCOMPARE(QDir(m_book + QLatin1Char('/') + collection).entryList(QDir::Files).size(), collection == QLatin1String("book") ? 4 : 1);
}

void LumoPeopleToolTest::addMakesNoFolderButTheDefault_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("mistyped folder") << true << QStringLiteral("contcats") << 1;
    QTest::newRow("default folder") << false << QStringLiteral("data/contacts") << 0;
    // The folder is the default one and does not exist yet, but it is named explicitly here. The
    // tool must treat it like the default and create it, unlike the mistyped one.
    QTest::newRow("default folder named") << true << QStringLiteral("data/contacts") << 0;
}

void LumoPeopleToolTest::addMakesNoFolderButTheDefault()
{
    QFETCH(bool, configured);
    QFETCH(QString, folder);
    QFETCH(int, exitCode);
    const QString path = m_dir->filePath(folder);
    if (configured) {
        m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), path);
    } else {
        m_environment.remove(QStringLiteral("LUMOPEOPLE_VCARD_PATH"));
    }
    const ToolRun add = run({QStringLiteral("add"), QStringLiteral("name=Cora Lind")});
    QCOMPARE(add.exitCode, exitCode);
    // The folder exists afterwards exactly when the command succeeded, so a refusal may not leave
    // an empty folder behind.
    QCOMPARE(QFileInfo(path).isDir(), exitCode == 0);
    if (exitCode != 0) {
        QCOMPARE(add.errorLines,
                 QStringList{QStringLiteral("lumopeople: the contact folder \"%1\" does not exist; create it first, or correct LUMOPEOPLE_VCARD_PATH").arg(path)});
    } else {
        // The new folder has no collection inside, so the card lies directly in it.
        QCOMPARE(QDir(path).entryList(QDir::Files).size(), 1);
    }
}

void LumoPeopleToolTest::emptyStates_data()
{
    // The note is compared with the beginning of the error line, since the first row's message
    // ends with paths that depend on the installation.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("note");
    QTest::newRow("no data source") << "no data source"
                                    << "lumopeople: no data source is installed: no plugin in \"orvel/datasource\" under ";
    QTest::newRow("no default folder")
        << "no default folder"
        << "lumopeople: no contact folders: LUMOPEOPLE_VCARD_PATH is not set and the default folder $XDG_DATA_HOME/contacts (\"%dir/data/contacts\") does not exist";
    // Two entries, a folder and a file, because the variable may name several places and the
    // message has to list each one that is missing.
    QTest::newRow("no configured folder")
        << "no configured folder"
        << "lumopeople: no contact folders: nothing that LUMOPEOPLE_VCARD_PATH names exists (\"%dir/gone\", \"%dir/gone.vcf\")";
    QTest::newRow("empty folder") << "empty folder"
                                  << "lumopeople: the address book is empty: no contact cards in \"%dir/empty\"";
}

void LumoPeopleToolTest::emptyStates()
{
    QFETCH(QString, state);
    QFETCH(QString, note);
    note.replace(QLatin1String("%dir"), m_dir->path());
    if (state == QLatin1String("no data source")) {
        // A copy of the binary has no plugin directory beside it, so no data source loads.
        m_program = m_dir->filePath(QStringLiteral("lumopeople"));
        // QFile::copy() carries the permissions over, so the copy can be executed.
        QVERIFY(QFile::copy(QStringLiteral(LUMOPEOPLE_TOOL), m_program));
    } else if (state == QLatin1String("no default folder")) {
        m_environment.remove(QStringLiteral("LUMOPEOPLE_VCARD_PATH"));
    } else if (state == QLatin1String("no configured folder")) {
        // A colon separates the entries of the variable.
        m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"),
                             m_dir->filePath(QStringLiteral("gone")) + QLatin1Char(':') + m_dir->filePath(QStringLiteral("gone.vcf")));
    } else {
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("empty"))));
        m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), m_dir->filePath(QStringLiteral("empty")));
    }
    // Text output is empty in these states, while JSON output stays a valid document: an empty
    // array as QJsonDocument lays it out when indenting.
    const QList<QPair<QStringList, QString>> commands{{{"list"}, QString()},
                                                      {{"--json", "list"}, QStringLiteral("[\n]\n")},
                                                      {{"duplicates"}, QString()},
                                                      {{"--json", "duplicates"}, QStringLiteral("[\n]\n")}};
    for (const auto &command : commands) {
        const ToolRun result = run(command.first);
        // An empty address book is not an error. The explanation goes to standard error, and the
        // exit code stays 0.
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, command.second);
        QCOMPARE(result.errorLines.size(), 1);
        QVERIFY2(result.errorLines.first().startsWith(note), qPrintable(result.errorLines.first()));
    }
}

void LumoPeopleToolTest::textOutputStaysOnOneLine_data()
{
    // The columns are the FN value as written in the card, the name after reading it, the form
    // printed in text output and the number of terminal columns that this form takes.
    QTest::addColumn<QByteArray>("cardName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("width");
    // In the card this is a backslash and an "n", which vCard reads as a line break. Text output
    // writes it the same way again: 3 + 2 + 5 = 10 columns.
    QTest::newRow("line break") << QByteArray("Ada\\nQuill") << "Ada\nQuill"
                                << "Ada\\nQuill" << 10;
    // The control character becomes the four characters \x1b, so "Eve", the escape, "[31m" and
    // "Red" take 3 + 4 + 4 + 3 = 14 columns and a terminal sees no colour change.
    QTest::newRow("escape sequence") << QByteArray("Eve\x1b[31mRed") << "Eve\x1b[31mRed"
                                     << "Eve\\x1b[31mRed" << 14;
    QTest::newRow("tab") << QByteArray("Tab\tName") << "Tab\tName"
                         << "Tab\\tName" << 9;
    // A single backslash in the name is printed doubled, so it cannot be mistaken for the start of
    // an escape: 4 + 2 + 5 = 11.
    QTest::newRow("backslash") << QByteArray("Back\\\\Slash") << "Back\\Slash"
                               << "Back\\\\Slash" << 11;
    QTest::newRow("right-to-left override") << QByteArray("Eve\xe2\x80\xaegpj.exe") << "Eve\u202egpj.exe"
                                            << "Eve\\u202egpj.exe" << 16;
    // The literal is split before "Ann" because the A would otherwise be read as another digit of
    // the hexadecimal escape. Five escapes of six columns, "Ann" and a space give 30 + 3 + 1 = 34.
    QTest::newRow("isolates and marks") << QByteArray("\xe2\x81\xa7" "Ann\xe2\x81\xa9 \xe2\x80\x8e\xe2\x80\x8f\xd8\x9c")
                                        << "\u2067Ann\u2069 \u200e\u200f\u061c"
                                        << "\\u2067Ann\\u2069 \\u200e\\u200f\\u061c" << 34;
    // Each of these characters takes two columns in a terminal, so three of them count as 6.
    QTest::newRow("wide characters") << QByteArray("王小明") << "王小明"
                                     << "王小明" << 6;
    // Three letters of double width, a space and four ordinary letters: 6 + 1 + 4 = 11.
    QTest::newRow("fullwidth letters") << QByteArray("ＡＢＣ Corp") << "ＡＢＣ Corp"
                                       << "ＡＢＣ Corp" << 11;
    // In a QString the emoji is two code units, and it also takes two columns: 2 + 1 + 5 = 8.
    QTest::newRow("emoji") << QByteArray("🙂 Smile") << "🙂 Smile"
                           << "🙂 Smile" << 8;
    // The combining mark takes no column of its own, so eight columns are expected although the
    // string has nine characters. Counting length() would misalign the IDs.
    QTest::newRow("combining marks") << QByteArray("Zoe\xcc\x88 Rand") << "Zoe\u0308 Rand"
                                     << "Zoe\u0308 Rand" << 8;
    // The one row in which the tested name is wider than "Bruno Stark" by far, so that Bruno's
    // line gets the long padding: 33 - 11 + 2 = 24 spaces.
    QTest::newRow("wider than the rest") << QByteArray("Maximilian Überlang-Schwarzenbach") << "Maximilian Überlang-Schwarzenbach"
                                         << "Maximilian Überlang-Schwarzenbach" << 33;
}

void LumoPeopleToolTest::textOutputStaysOnOneLine()
{
    QFETCH(QByteArray, cardName);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(int, width);
    // A separate folder with two cards, so that the widest name is either the tested one or
    // Bruno's.
    const QString folder = m_dir->filePath(QStringLiteral("names"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QLatin1String("/bruno.vcf"), s_bruno));
    QVERIFY(writeFile(folder + QLatin1String("/named.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + cardName + "\r\nEND:VCARD\r\n"));
    m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), folder);

    const QJsonArray persons = listPersons();
    QCOMPARE(persons.size(), 2);
    // The cards have no UID, so their IDs end in the file name. The position in the list depends
    // on the tested name and cannot be used to tell them apart.
    const QJsonValue named = idOf(persons.at(0)).endsWith(QLatin1String("named.vcf")) ? persons.at(0) : persons.at(1);
    const QJsonValue bruno = idOf(persons.at(0)).endsWith(QLatin1String("named.vcf")) ? persons.at(1) : persons.at(0);
    QCOMPARE(named.toObject().value(QLatin1String("name")).toString(), name);

    // One line per person, the IDs in one column after the widest name.
    const int column = std::max(width, 11);
    const ToolRun list = run({QStringLiteral("list")});
    QCOMPARE(list.exitCode, 0);
    const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // The padding fills up to the wider name and adds two spaces. For a width of 10 the column is
    // 11, which gives 11 - 10 + 2 = 3 spaces here and 2 after "Bruno Stark".
    QVERIFY(lines.contains(shown + QString(column - width + 2, QLatin1Char(' ')) + idOf(named)));
    QVERIFY(lines.contains(QLatin1String("Bruno Stark") + QString(column - 11 + 2, QLatin1Char(' ')) + idOf(bruno)));

    const ToolRun show = run({QStringLiteral("show"), idOf(named)});
    QCOMPARE(show.exitCode, 0);
    QVERIFY2(show.out.contains(QLatin1String("\nName:      ") + shown + QLatin1Char('\n')), qPrintable(show.out));
    // Counting the line breaks catches a name that breaks out of its line even when the expected
    // text is present.
    QCOMPARE(show.out.count(QLatin1Char('\n')), 6);

    // A twin of the card makes one pair of duplicates, on one line.
    QVERIFY(writeFile(folder + QLatin1String("/twin.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + cardName + "\r\nEND:VCARD\r\n"));
    const ToolRun duplicates = run({QStringLiteral("duplicates")});
    QCOMPARE(duplicates.exitCode, 0);
    const QStringList pairs = duplicates.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(pairs.size(), 1);
    QVERIFY2(pairs.first().startsWith(shown + QLatin1String(": ")) && pairs.first().endsWith(QLatin1String("  (name)")), qPrintable(duplicates.out));
}

void LumoPeopleToolTest::databaseOptionKeepsDefaultDatabaseUntouched()
{
    // Read before the first merge; the same two IDs are then merged in two different databases.
    const QHash<QString, QString> uris = sampleUris();
    const QStringList ids{uris.value(QStringLiteral("ada-home")), uris.value(QStringLiteral("bruno"))};
    QCOMPARE(run(QStringList{QStringLiteral("merge")} + ids).exitCode, 0);
    QVERIFY(QFile::exists(m_database));
    // Checked before the run without the option, which is the one that creates this file.
    QVERIFY(!QFile::exists(defaultDatabase()));

    // Without the option the same merge goes to the default database, which is still empty.
    const ToolRun merge = run(QStringList{QStringLiteral("merge")} + ids, false);
    QCOMPARE(merge.exitCode, 0);
    // The number starts at 1 again, and the contacts are not reported as already merged: the two
    // databases know nothing of each other.
    QCOMPARE(merge.out, QStringLiteral("orvel://1\n"));
    QVERIFY(QFile::exists(defaultDatabase()));
}

void LumoPeopleToolTest::jsonIsLaidOutAsQtLaysItOut_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("list") << QStringList{"--json", "list"};
    QTest::newRow("duplicates") << QStringList{"--json", "duplicates"};
    QTest::newRow("show of a person of two contacts") << QStringList{"--json", "show", "orvel://1"};
    QTest::newRow("show of a contact of its own") << QStringList{"--json", "show", "contacts/book/escapes.vcf"};
}

void LumoPeopleToolTest::jsonIsLaidOutAsQtLaysItOut()
{
    QFETCH(QStringList, arguments);
    // Values that JSON escapes or encodes in several bytes, a person of two contacts and
    // three persons of one name.
    const QList<QPair<QString, QByteArray>> cards{
        {"escapes", "FN:Say \"hi\" \\\\ back \xe2\x80\xae\r\nEMAIL:tab\tand\x1b" "control@example.org\r\nCATEGORIES:Friends,Family"},
        {"wide", "FN:\xe7\x8e\x8b\xe5\xb0\x8f\xe6\x98\x8e\r\nTEL:+1 555 0199"},
        {"emoji", "FN:\xf0\x9f\x99\x82 Smile\r\nEMAIL:smile@example.org"},
        {"ada-3", "FN:Ada Quill"},
    };
    for (const auto &card : cards) {
        // The file's base name doubles as the UID, and the second element supplies the remaining
        // properties of the card.
        QVERIFY(writeFile(m_collection + QLatin1Char('/') + card.first + QLatin1String(".vcf"),
                          "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + card.first.toUtf8() + "\r\n" + card.second + "\r\nEND:VCARD\r\n"));
    }
    QCOMPARE(run({QStringLiteral("merge"), m_collection + QLatin1String("/wide.vcf"), m_collection + QLatin1String("/emoji.vcf")}).exitCode, 0);

    const ToolRun result = run(arguments);
    QCOMPARE(result.errorLines, QStringList());
    QCOMPARE(result.exitCode, 0);
    // run() decoded the output from UTF-8; encoding it again gives back the printed bytes as long
    // as they were valid UTF-8.
    const QByteArray printed = result.out.toUtf8();
    const QJsonDocument document = parseJson(result.out);
    QVERIFY(!document.isNull());
    // An empty document would make the comparison below say nothing about the layout of values.
    QVERIFY(!document.isEmpty());
    // Byte for byte what QJsonDocument writes of the same values.
    QCOMPARE(printed, document.toJson(QJsonDocument::Indented));
}

void LumoPeopleToolTest::listSortsByNameRegardlessOfCase()
{
    // Holds names that differ only in case, also outside ASCII, and a third "Ada Quill", so that
    // several entries compare as equal and the ID has to decide.
    const QStringList cardNames{"ada b", "Ada B", "ADA A", "bruno", "\u00c9mile", "\u00e9mile", "Zo\u00eb", "zoe", "Ada Quill"};
    for (int i = 0; i < cardNames.size(); ++i) {
        QVERIFY(writeFile(m_collection + QStringLiteral("/name-%1.vcf").arg(i),
                          "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + cardNames.at(i).toUtf8() + "\r\nEND:VCARD\r\n"));
    }
    const QJsonArray persons = listPersons();
    QStringList expected = cardNames + QStringList{"Ada Quill", "Ada Quill", "Bruno Stark"};
    QStringList listed = names(persons);
    // Sets ignore repeated names; the size compared next makes sure that none of the twelve
    // persons is missing or listed twice.
    QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()), QSet<QString>(expected.cbegin(), expected.cend()));
    QCOMPARE(listed.size(), expected.size());
    for (int i = 1; i < persons.size(); ++i) {
        const QString before = listed.at(i - 1);
        const QString after = listed.at(i);
        const int byName = QString::compare(before, after, Qt::CaseInsensitive);
        // Equal names must be ordered by ID. "ada b" and "Ada B" compare as 0 without regard to
        // case, so there the smaller ID has to come first.
        QVERIFY2(byName < 0 || (byName == 0 && idOf(persons.at(i - 1)) < idOf(persons.at(i))), qPrintable(before + QLatin1String(" / ") + after));
    }

    // The text lists them in the same order.
    const ToolRun text = run({QStringLiteral("list")});
    QCOMPARE(text.exitCode, 0);
    const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Nothing is merged, so there is one line per person and line i belongs to person i.
    QCOMPARE(lines.size(), persons.size());
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines.at(i).startsWith(listed.at(i)) && lines.at(i).endsWith(idOf(persons.at(i))), qPrintable(lines.at(i)));
    }
}

void LumoPeopleToolTest::databaseIsClosedCleanly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("merge") << QStringList{"merge", "orvel://1", "contacts/book/bruno stark.vcf"};
    QTest::newRow("unmerge") << QStringList{"unmerge", "orvel://1"};
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("duplicates") << QStringList{"--json", "duplicates"};
    QTest::newRow("show") << QStringList{"show", "orvel://1"};
}

void LumoPeopleToolTest::databaseIsClosedCleanly()
{
    QFETCH(QStringList, arguments);
    QCOMPARE(run({QStringLiteral("merge"), QStringLiteral("contacts/book/ada-home.vcf"), QStringLiteral("contacts/book/ada-work.vcf")}).exitCode, 0);
    const ToolRun result = run(arguments);
    QCOMPARE(result.errorLines, QStringList());
    QCOMPARE(result.exitCode, 0);
    // The write-ahead log was folded back into the file and the connection closed.
    QVERIFY(QFile::exists(m_database));
    // SQLite deletes both side files when the last connection closes properly. One that is left
    // behind means that the tool ended with the database still open.
    QVERIFY(!QFile::exists(m_database + QLatin1String("-wal")));
    QVERIFY(!QFile::exists(m_database + QLatin1String("-shm")));
}

void LumoPeopleToolTest::oneShotCommandsWatchNoContactFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("json list") << QStringList{"--json", "list"};
    QTest::newRow("duplicates") << QStringList{"duplicates"};
    QTest::newRow("show") << QStringList{"show", "contacts/book/ada-home.vcf"};
}

void LumoPeopleToolTest::oneShotCommandsWatchNoContactFiles()
{
    QFETCH(QStringList, arguments);
    // The test needs a system call trace and is skipped where the program for it is missing.
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        QSKIP("strace is not installed");
    }
    // A second collection, so that there are several folders that could be watched.
    QVERIFY(QDir().mkpath(m_book + QLatin1String("/other")));
    // The calls that set up file watches, traced in the tool and every thread it starts.
    const QString trace = m_dir->filePath(QStringLiteral("trace"));
    // run() starts m_program, so strace takes the tool's place and the tool becomes one of its
    // arguments.
    m_program = strace;
    // withDatabase is false because run() would put --database in front, where strace would read
    // it; the option follows the tool's path instead. The trace goes to a file, so it does not mix
    // with the tool's standard error.
    const ToolRun result = run(QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"), QStringLiteral("trace=inotify_add_watch"),
                                           QStringLiteral("-o"), trace, QStringLiteral(LUMOPEOPLE_TOOL), QStringLiteral("--database"), m_database}
                               + arguments,
                               false);
    QCOMPARE(result.exitCode, 0);
    const QString calls = QString::fromUtf8(readFile(trace));
    // Checked in both spellings, because the temporary folder may be reached through a link and
    // the trace would then show the resolved path.
    QVERIFY2(!calls.contains(m_book) && !calls.contains(QFileInfo(m_book).canonicalFilePath()), qPrintable(calls));
    // With no person database yet the tool reads an empty one in memory, which nobody
    // else can change: nothing at all is watched.
    QVERIFY(!QFile::exists(m_database));
    QVERIFY2(!calls.contains(QLatin1String("inotify_add_watch")), qPrintable(calls));
}

void LumoPeopleToolTest::onePersonCommandsReadTheirPersonsFilesOnly_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Part of the debug message with which the vCard source reports how much it has read. The
    // wording is compared as it stands, including "1 contacts".
    QTest::addColumn<QString>("read");
    // Ada's two cards are merged as orvel://1.
    QTest::newRow("show of a contact") << QStringList{"show", "vcard:contacts/book?uid=urn%3Auuid%3A8d3c1a52-0000-4000-8000-000000000001"}
                                       << "Read 2 contacts from 2 files";
    // Bruno belongs to no stored person, so his own file is enough.
    QTest::newRow("show of a file") << QStringList{"show", "contacts/book/bruno stark.vcf"} << "Read 1 contacts from 1 files";
    QTest::newRow("show of a person") << QStringList{"show", "orvel://1"} << "Read 2 contacts from 2 files";
    // The index has to suffice to tell that no card has this UID, without opening any file.
    QTest::newRow("show of an unknown contact") << QStringList{"show", "vcard:contacts/book?uid=nobody"} << "Read 0 contacts from 0 files";
    QTest::newRow("merge") << QStringList{"merge", "orvel://1", "contacts/book/bruno stark.vcf"} << "Read 3 contacts from 3 files";
    QTest::newRow("unmerge") << QStringList{"unmerge", "orvel://1"} << "Read 2 contacts from 2 files";
}

void LumoPeopleToolTest::onePersonCommandsReadTheirPersonsFilesOnly()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, read);
    const QHash<QString, QString> uris = sampleUris();
    QCOMPARE(run({QStringLiteral("merge"), uris.value(QStringLiteral("ada-home")), uris.value(QStringLiteral("ada-work"))}).out, QStringLiteral("orvel://1\n"));
    // A fourth card that no row asks for. Reading the whole folder would report 4 contacts from 4
    // files, which matches none of the rows.
    QVERIFY(writeFile(m_collection + QLatin1String("/cleo.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:cleo\r\nFN:Cleo Dunn\r\nEND:VCARD\r\n"));
    // The first command after a change reads every file, and keeps the index for the next.
    const ToolRun first = run(QStringList{QStringLiteral("--json"), QStringLiteral("show"), QStringLiteral("orvel://1")});
    QCOMPARE(first.exitCode, 0);
    // Without an index the next command would have to read every file, and the counts below would
    // fail for a less obvious reason.
    QVERIFY(!folderIndex().isEmpty());

    // What reading every file answers, as a command that changes nothing gives it again.
    const bool changes = arguments.first() != QLatin1String("show");
    ToolRun reference;
    // A changing command cannot be run twice with the same result, so only the show rows get a
    // reference. Deleting the cache forces that run to read every file, and it writes the index
    // again for the run that is measured.
    if (!changes) {
        QVERIFY(QDir(m_dir->filePath(QStringLiteral("cache"))).removeRecursively());
        reference = run(arguments);
    }
    m_environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumo.people.vcard.debug=true"));
    // Debug messages need both the logging rule and --verbose, which shows the source's own
    // messages.
    const ToolRun selective = run(QStringList{QStringLiteral("--verbose")} + arguments);
    const QStringList reads = selective.errorLines.filter(QLatin1String("Read "));
    // A single report also shows that the command did not read the files a second time.
    QCOMPARE(reads.size(), 1);
    QVERIFY2(reads.first().contains(read), qPrintable(reads.first()));
    if (changes) {
        QCOMPARE(selective.exitCode, 0);
    } else {
        QCOMPARE(selective.out, reference.out);
        QCOMPARE(selective.exitCode, reference.exitCode);
    }
}

void LumoPeopleToolTest::onePersonCommandsSeeEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    // The ID asked for carries the new UID, ending in 9. An outdated index would still list the
    // one ending in 1 and would not find the contact.
    QTest::newRow("edit keeping size and times") << "edit" << "vcard:contacts/book?uid=urn%3Auuid%3A8d3c1a52-0000-4000-8000-000000000009"
                                                 << "Name:      Ada Quill\n";
    QTest::newRow("file added") << "add" << "vcard:contacts/book?uid=cleo" << "Name:      Cleo Dunn\n";
    // "no contact" also tells the test to expect exit code 1; the other texts go with 0.
    QTest::newRow("file removed") << "remove" << "contacts/book/ada-home.vcf" << "no contact";
    QTest::newRow("index deleted") << "delete index" << "contacts/book/ada-home.vcf" << "Name:      Ada Quill\n";
    QTest::newRow("index damaged") << "damage index" << "contacts/book/ada-home.vcf" << "Name:      Ada Quill\n";
    // Cleo exists only in the other folder. Trusting the foreign index would find her, so the
    // correct answer is that there is no such contact.
    QTest::newRow("index of other folders") << "other index" << "vcard:contacts/book?uid=cleo" << "no contact";
}

void LumoPeopleToolTest::onePersonCommandsSeeEveryChange()
{
    QFETCH(QString, change);
    QFETCH(QString, id);
    QFETCH(QString, expected);
    const QString adaHome = m_collection + QLatin1String("/ada-home.vcf");
    // This run writes the index that the change below makes outdated, removes or replaces.
    QCOMPARE(run({QStringLiteral("show"), adaHome}).exitCode, 0);
    const QString index = folderIndex();
    QVERIFY(!index.isEmpty());

    const QByteArray cleo = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:cleo\r\nFN:Cleo Dunn\r\nEND:VCARD\r\n";
    if (change == QLatin1String("edit")) {
        // Another program gives the card another UID, in place within the same clock tick:
        // only the status change time tells.
        struct stat before;
        // Remembers the access and modification times, which are put back after the edit.
        QCOMPARE(::stat(QFile::encodeName(adaHome).constData(), &before), 0);
        QByteArray edited = s_adaHome;
        // Old and new text have the same length, so the file's size stays the same.
        edited.replace("000000000001", "000000000009");
        QFile file(adaHome);
        // ReadWrite does not truncate, so the bytes are overwritten within the same file instead
        // of a new one taking its place.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(edited), qint64(s_adaHome.size()));
        file.close();
        // Puts both settable times back after the file was closed, since the write itself had
        // updated them. The status change time cannot be set this way and moves on, so it is the
        // only trace of the edit.
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(adaHome).constData(), times, 0), 0);
    } else if (change == QLatin1String("add")) {
        QVERIFY(writeFile(m_collection + QLatin1String("/cleo.vcf"), cleo));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(adaHome));
    } else if (change == QLatin1String("delete index")) {
        QVERIFY(QFile::remove(index));
    } else if (change == QLatin1String("damage index")) {
        const QByteArray data = readFile(index);
        // The first half is genuine and the rest is junk, so the index starts plausibly and goes
        // wrong only further in.
        QVERIFY(writeFile(index, data.left(data.size() / 2) + QByteArray(64, '\xff')));
    } else if (change == QLatin1String("other index")) {
        // Folders of the same names elsewhere, whose index is put in place of this one's.
        const QString otherBook = m_dir->filePath(QStringLiteral("other/contacts"));
        QVERIFY(QDir().mkpath(otherBook + QLatin1String("/book")));
        QVERIFY(writeFile(otherBook + QLatin1String("/book/cleo.vcf"), cleo));
        // Removed before the other run, so that the cache holds a single index afterwards and
        // folderIndex() can name it.
        QVERIFY(QFile::remove(index));
        m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), otherBook);
        QCOMPARE(run({QStringLiteral("show"), QStringLiteral("vcard:contacts/book?uid=cleo")}).exitCode, 0);
        const QString otherIndex = folderIndex();
        QVERIFY(!otherIndex.isEmpty());
        // The foreign index takes the file name of the first one, where the tool looks when it
        // works on m_book again.
        QVERIFY(QFile::rename(otherIndex, index));
        // Back to the usual folder, where no card of Cleo exists.
        m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), m_book);
    }

    const ToolRun shown = run({QStringLiteral("show"), id});
    // Name lines arrive on standard output and refusals on standard error, so joining both lets
    // one expected text cover either case.
    const QString answer = shown.out + shown.errorLines.join(QLatin1Char('\n'));
    QVERIFY2(answer.contains(expected), qPrintable(answer));
    QCOMPARE(shown.exitCode, expected == QLatin1String("no contact") ? 1 : 0);
    // And as a reading of every file answers, once more from the index written after the change.
    const ToolRun again = run({QStringLiteral("show"), id});
    QCOMPARE(again.out, shown.out);
    QCOMPARE(again.errorLines, shown.errorLines);
    // With the cache gone the last run has to read every file, which gives the answer that the two
    // runs with an index must have matched.
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("cache"))).removeRecursively());
    const ToolRun full = run({QStringLiteral("show"), id});
    QCOMPARE(full.out, shown.out);
    QCOMPARE(full.errorLines, shown.errorLines);
}

void LumoPeopleToolTest::cardsNamedByTheirCollectionAreReadWithIt_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name"); ///< of the person shown, or its ID; none: the file
    QTest::addColumn<QString>("read");
    // Two cards in one file and neither has a UID, so neither the file name nor a UID identifies
    // them by itself.
    const QByteArray withoutUid = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dora Pike\r\nEND:VCARD\r\n"
                                  "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Emil Pike\r\nEND:VCARD\r\n";
    QByteArray sameUid = s_adaHome;
    // Only the name changes; the UID stays that of the home Ada, so two files of one collection
    // claim the same one.
    sameUid.replace("FN:Ada Quill", "FN:Ada Copy");
    // Such cards take their URIs from the other cards of the collection.
    QTest::newRow("cards without UID in one file") << "pike.vcf" << withoutUid << "Emil Pike" << "Read 5 contacts from 4 files";
    // With an empty name the test asks for the file itself, which holds two cards. The counts are
    // the three sample cards and these two, 5 contacts from 4 files.
    QTest::newRow("the file of those cards") << "pike.vcf" << withoutUid << "" << "Read 5 contacts from 4 files";
    // The copy comes first in the collection: it is named by the UID, Ada's own card by its file.
    QTest::newRow("a UID given twice") << "ada-copy.vcf" << sameUid << "vcard:contacts/book?uid=urn%3Auuid%3A8d3c1a52-0000-4000-8000-000000000001"
                                       << "Read 4 contacts from 4 files";
    // The second card of a UID has to be asked for by its file, and the collection is read whole
    // again: 3 + 1 = 4.
    QTest::newRow("the other card of that UID") << "ada-copy.vcf" << sameUid << "vcard:contacts/book/ada-home.vcf" << "Read 4 contacts from 4 files";
}

void LumoPeopleToolTest::cardsNamedByTheirCollectionAreReadWithIt()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, read);
    QVERIFY(writeFile(m_collection + QLatin1Char('/') + fileName, content));
    // A name that already is a URI serves as the ID. Otherwise the file's path is the starting
    // value, which the loop replaces when the listing has a person of that name.
    QString id = name.startsWith(QLatin1String("vcard:")) ? name : QStringLiteral("contacts/book/") + fileName;
    const QJsonArray persons = listPersons();
    for (const QJsonValue &person : persons) {
        // The first condition keeps the row without a name on the file's path.
        if (!name.isEmpty() && person.toObject().value(QLatin1String("name")).toString() == name) {
            id = idOf(person);
        }
    }
    // The same command without logging. Its output and exit code are what the traced run has to
    // repeat.
    const ToolRun reference = run({QStringLiteral("show"), id});
    QVERIFY(!folderIndex().isEmpty());

    m_environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumo.people.vcard.debug=true"));
    const ToolRun shown = run({QStringLiteral("--verbose"), QStringLiteral("show"), id});
    const QStringList reads = shown.errorLines.filter(QLatin1String("Read "));
    QCOMPARE(reads.size(), 1);
    QVERIFY2(reads.first().contains(read), qPrintable(reads.first()));
    QCOMPARE(shown.out, reference.out);
    QCOMPARE(shown.exitCode, reference.exitCode);
    // With --verbose the source's own messages appear as well, so only the tool's own lines are
    // compared. For the row with two cards in one file that is the refusal.
    QCOMPARE(shown.errorLines.filter(QStringLiteral("lumopeople:")), reference.errorLines);
}

void LumoPeopleToolTest::onePersonCommandsWarnAsAReadingOfEveryFile()
{
    QVERIFY(writeFile(m_collection + QLatin1String("/broken.vcf"), s_cardWithoutEnd));
    // Asks for a card that is itself in order, so a warning can only concern a card that this
    // command has no need to read.
    const QStringList show{QStringLiteral("show"), QStringLiteral("contacts/book/bruno stark.vcf")};
    const ToolRun reference = run(show);
    QCOMPARE(reference.errorLines, QStringList{QStringLiteral("lumopeople: warning: 1 contact card had problems; run with --verbose to see them")});
    QVERIFY(!folderIndex().isEmpty());

    m_environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumo.people.vcard.debug=true"));
    // The log has to show that Bruno's file alone was read and still mention broken.vcf once, so
    // the known problem is reported without opening that file again.
    const ToolRun verbose = run(QStringList{QStringLiteral("--verbose")} + show);
    QVERIFY2(!verbose.errorLines.filter(QLatin1String("Read 1 contacts from 1 files")).isEmpty(), qPrintable(verbose.errorLines.join(QLatin1Char('\n'))));
    QCOMPARE(verbose.errorLines.filter(QLatin1String("broken.vcf")).size(), 1);
    // Taken out again so that the last run has the same conditions as the first, apart from the
    // index that now exists.
    m_environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    const ToolRun shown = run(show);
    QCOMPARE(shown.out, reference.out);
    // The summary line must be the same whether the folder was read in full or the index was used.
    QCOMPARE(shown.errorLines, reference.errorLines);
}

// The guiless variant creates a QCoreApplication, so no display is needed; QImage works without
// one. The .moc include below is needed because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(LumoPeopleToolTest)

#include "tst_lumopeopletool.moc"
