// SPDX-License-Identifier: LGPL-2.1-or-later
// The person database beside the same work done with the SQLite C API directly:
// reading every row into a multi-hash, and one two-contact merge transaction; and what
// it costs a manager to start following other processes' changes at 100,000 rows.
#include <LumoPeople/personmanager.h>

#include <QCoreApplication>
#include <QFile>
#include <QMultiHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// Even on purpose: the fill puts two contacts on each person, so these rows make 50,000 persons.
const int s_rows = 100000;
const QString s_personUriPrefix = QStringLiteral("orvel://");

// Made at the first call and deleted with its databases when the program exits normally, so every
// benchmark shares one directory.
QTemporaryDir &benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Success has three codes here because sqlite3_step answers SQLITE_ROW or SQLITE_DONE where the
// other calls answer SQLITE_OK. Anything else prints the connection's last error and aborts, so no
// benchmark goes on to time a broken database.
void check(int result, sqlite3 *db, const char *what)
{
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        fprintf(stderr, "%s failed: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    // In WAL mode synchronous=FULL syncs the log at every commit, so the raw merge pays for
    // durability in each transaction. The synchronous setting belongs to the connection and must
    // be made again at each open.
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db, "pragmas");
    return db;
}

/** A statement prepared once and reset for every use. */
struct Statement {
    Statement(sqlite3 *db, const char *sql)
    {
        check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, sql);
    }
    // Must run before sqlite3_close, which refuses to close a connection that still has
    // statements. That is why the callers keep their statements in an inner block that ends before
    // the close.
    ~Statement()
    {
        sqlite3_finalize(stmt);
    }
    sqlite3_stmt *stmt = nullptr;
};

/** The database of the read benchmark: 100,000 contacts, two per person, made through PersonManager. */
QString filledDatabase()
{
    // The static is filled once, however often the library calls a benchmark function again to
    // settle its iteration count.
    static const QString path = [] {
        const QString file = benchDir().filePath(QStringLiteral("filled.db"));
        // Creates the schema, then the rows go in through one raw transaction.
        { PersonManager schema(file); }
        sqlite3 *db = openRaw(file);
        // One transaction for all the rows; without it each insert would be a commit of its own,
        // with its own sync.
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
        {
            Statement insert(db, "INSERT INTO persons VALUES (?, ?)");
            for (int i = 0; i < s_rows; ++i) {
                const QByteArray contact = "bench-source://contacts/" + QByteArray::number(i) + "@example.org";
                // SQLITE_TRANSIENT makes SQLite copy the text. A binding outlives sqlite3_reset,
                // while the byte array dies at the end of this pass.
                sqlite3_bind_text(insert.stmt, 1, contact.constData(), contact.size(), SQLITE_TRANSIENT);
                // Integer division pairs the neighbours: 0 and 1 go to person 1, 2 and 3 to person
                // 2, 99,998 and 99,999 to person 50,000.
                sqlite3_bind_int64(insert.stmt, 2, i / 2 + 1);
                check(sqlite3_step(insert.stmt), db, "insert");
                sqlite3_reset(insert.stmt);
            }
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_close(db);
        return file;
    }();
    return path;
}

void BM_AllPersons_PersonManager(benchmark::State &state)
{
    PersonManager manager(filledDatabase());
    for (auto _ : state) {
        QMultiHash<QString, QString> persons = manager.allPersons();
        // The size of a multi-hash counts its values, not its distinct keys, so two contacts under
        // one person count as two.
        if (persons.size() != s_rows) {
            state.SkipWithError("wrong row count");
        }
        benchmark::DoNotOptimize(persons);
    }
    state.SetItemsProcessed(state.iterations() * s_rows);
}

void BM_AllPersons_RawSqlite(benchmark::State &state)
{
    sqlite3 *db = openRaw(filledDatabase());
    {
        Statement select(db, "SELECT personID, contactID FROM persons");
        for (auto _ : state) {
            QMultiHash<QString, QString> persons;
            while (sqlite3_step(select.stmt) == SQLITE_ROW) {
                const QString person = s_personUriPrefix + QString::number(sqlite3_column_int64(select.stmt, 0));
                // The text belongs to the statement and lasts only until the next step, so the
                // QString below copies it. Asking for the UTF-16 text first makes the byte count
                // refer to that form: contact 0 has 37 characters, 74 bytes, and 74 / 2 gives the
                // length back.
                const auto *contact = static_cast<const QChar *>(sqlite3_column_text16(select.stmt, 1));
                persons.insert(person, QString(contact, sqlite3_column_bytes16(select.stmt, 1) / int(sizeof(QChar))));
            }
            sqlite3_reset(select.stmt);
            if (persons.size() != s_rows) {
                state.SkipWithError("wrong row count");
            }
            benchmark::DoNotOptimize(persons);
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * s_rows);
}

// Connecting to a signal makes the manager read every row once, to compare later changes with.
void BM_StartFollowing(benchmark::State &state)
{
    double heapPerRow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<PersonManager>(filledDatabase());
        // Taken after the constructor, so the difference holds only what connecting adds. The
        // counter keeps the last iteration's value; 10,000,000 bytes more would show as 100 per
        // row.
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        QObject::connect(manager.get(), &PersonManager::contactAddedToPerson, [] {});
        state.PauseTiming();
        heapPerRow = double(mallinfo2().uordblks - before) / s_rows;
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["heap_per_row_B"] = heapPerRow;
}

// Call it with no connection open on the file. The log and its index go too, since a log left
// behind does not belong to the new database.
QString freshDatabase(const char *name)
{
    const QString file = benchDir().filePath(QString::fromLatin1(name));
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    return file;
}

void BM_Merge_PersonManager(benchmark::State &state)
{
    PersonManager manager(freshDatabase("merge-manager.db"));
    qint64 i = 0;
    for (auto _ : state) {
        // A new number each time gives two contacts not merged before, so the table grows by two
        // rows per iteration.
        const QString pair = QStringLiteral("bench-source://") + QString::number(++i);
        const QString person = manager.mergeContacts({pair + QStringLiteral("/a"), pair + QStringLiteral("/b")});
        if (person.isNull()) {
            state.SkipWithError("merge failed");
        }
        benchmark::DoNotOptimize(person);
    }
}

void BM_Merge_RawSqlite(benchmark::State &state)
{
    const QString file = freshDatabase("merge-raw.db");
    { PersonManager schema(file); }
    sqlite3 *db = openRaw(file);
    {
        Statement begin(db, "BEGIN IMMEDIATE");
        Statement largest(db, "SELECT MAX(personID) FROM persons");
        Statement insert(db, "INSERT INTO persons VALUES (?, ?)");
        Statement commit(db, "COMMIT");
        // For statements whose result is not needed: the reset discards any row. The MAX query is
        // therefore stepped by hand and read before its reset.
        const auto run = [db](sqlite3_stmt *stmt) {
            check(sqlite3_step(stmt), db, sqlite3_sql(stmt));
            sqlite3_reset(stmt);
        };
        qint64 i = 0;
        for (auto _ : state) {
            const QByteArray pair = "bench-source://" + QByteArray::number(++i);
            // IMMEDIATE takes the write lock before the largest number is read, so no other writer
            // can use the same next number in between.
            run(begin.stmt);
            check(sqlite3_step(largest.stmt), db, "max");
            // On the empty table MAX gives NULL, which reads as 0, so the first merge makes person
            // 1 and the next person 2.
            const sqlite3_int64 person = sqlite3_column_int64(largest.stmt, 0) + 1;
            sqlite3_reset(largest.stmt);
            for (const QByteArray &contact : {QByteArray(pair + "/a"), QByteArray(pair + "/b")}) {
                sqlite3_bind_text(insert.stmt, 1, contact.constData(), contact.size(), SQLITE_TRANSIENT);
                sqlite3_bind_int64(insert.stmt, 2, person);
                run(insert.stmt);
            }
            run(commit.stmt);
            benchmark::DoNotOptimize(person);
        }
    }
    sqlite3_close(db);
}
}

BENCHMARK(BM_AllPersons_PersonManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllPersons_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartFollowing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge_PersonManager)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Merge_RawSqlite)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // The SQL driver is a Qt plugin; an application object gives it its search path.
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // Takes the library's own flags out of argv; whatever remains is reported as unrecognized and
    // ends the program before a benchmark runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
