// SPDX-License-Identifier: LGPL-2.1-or-later
// Persons models and person data follow what another process merges and unmerges in
// the database they share, as a running application follows the command-line tool.
#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "storedpersons.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testmodelevents.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

using namespace Orvel;

namespace
{
// Runs two processes on one person database and checks that models and person data in this one
// follow what the other changes. main() picks the role: started with the helper option and a path,
// the program answers commands from standard input, otherwise it runs the tests. initTestCase()
// starts a single helper for all data rows, inOtherProcess() exchanges one command line for one
// answer line, and cleanupTestCase() ends the helper by closing its input. A data row merges its
// starting persons here, opens a model and a PersonData, lets the helper act, and compares signals
// and layout.
const QString s_helperOption = QStringLiteral("--store-helper");
const QString s_mergeCommand = QStringLiteral("merge");
const QString s_unmergeCommand = QStringLiteral("unmerge");

using Signal = QList<QVariant>;

/**
 * The other process: a person manager of its own on the database, taking commands from
 * standard input ("merge ID...", "unmerge ID") and answering each with its result.
 */
int runStoreHelper(const QString &databasePath)
{
    PersonManager manager(databasePath);
    QTextStream in(stdin);
    QTextStream out(stdout);
    // readLine() returns a null string only at the end of the input; a blank line is empty but not
    // null. The loop therefore lasts until the test closes its end of the pipe.
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Taking the command off the list leaves just the IDs. A blank line has no command and is
        // answered as unknown.
        const QString command = words.isEmpty() ? QString() : words.takeFirst();
        if (command == s_mergeCommand) {
            // Qt::endl also flushes. Without that the answer could stay in the stream's buffer
            // while the test waits for it.
            out << manager.mergeContacts(words) << Qt::endl;
        } else if (command == s_unmergeCommand && words.size() == 1) {
            out << (manager.unmergeContact(words.constFirst()) ? "true" : "false") << Qt::endl;
        } else {
            // Unknown commands get a line too, since the test waits for one answer to each
            // command.
            out << "unknown command" << Qt::endl;
        }
    }
    return 0;
}

/**
 * The program of the other process: this one, or the one that LUMO_STORE_HELPER names,
 * such as this test built against the other Qt version, which shares the database.
 */
QString storeHelperProgram()
{
    const QString program = qEnvironmentVariable("LUMO_STORE_HELPER");
    // A variable that is set but empty counts as not set.
    return program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
}
}

class OtherProcessMergesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void modelsAndPersonsFollow_data();
    void modelsAndPersonsFollow();

private:
    /** Has the other process run @p command; its answer. */
    QString inOtherProcess(const QString &command);

    // Declared before the process, so destroyed after it: the directory is not removed while the
    // helper may still have the database open.
    QTemporaryDir m_dir;
    QProcess m_other;
};

void OtherProcessMergesTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("persondb"));
    // The database is opened here first, so the helper started below finds it in place.
    QVERIFY(PersonManager::instance(path)->isUsable());
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    auto *const source = new TestDataSource(QStringLiteral("src"));
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}) {
        source->store()->addContact(QStringLiteral("src:") + name, QVariantMap{{AbstractContact::NameProperty, QString(QStringLiteral("src:") + name)}});
    }
    // The contacts stay the same for all data rows; only their grouping into persons changes, and
    // init() undoes that.
    source->store()->finishInitialFetch(true);
    PersonPluginManager::addDataSource(source->dataSourceId(), source);

    // Messages of the helper go to the error output of the test, which keeps its standard output
    // free for answers.
    m_other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With the program name these make the three arguments that main() checks for.
    m_other.start(storeHelperProgram(), {s_helperOption, path});
    QVERIFY(m_other.waitForStarted());
}

void OtherProcessMergesTest::init()
{
    QVERIFY(dissolveStoredPersons());
}

void OtherProcessMergesTest::cleanupTestCase()
{
    // The helper reads the end of its input, leaves its loop and returns 0.
    m_other.closeWriteChannel();
    QVERIFY(m_other.waitForFinished(60000));
    QCOMPARE(m_other.exitCode(), 0);
}

QString OtherProcessMergesTest::inOtherProcess(const QString &command)
{
    m_other.write(command.toUtf8() + '\n');
    m_other.waitForBytesWritten();
    // An answer may arrive in pieces, so this waits until a whole line is there.
    while (!m_other.canReadLine()) {
        // No data for 60 seconds, or a helper that has ended, gives a null string instead of
        // blocking the test.
        if (!m_other.waitForReadyRead(60000)) {
            return QString();
        }
    }
    return QString::fromUtf8(m_other.readLine()).trimmed();
}

void OtherProcessMergesTest::modelsAndPersonsFollow_data()
{
    QTest::addColumn<QList<QStringList>>("stored");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    // Both signal columns hold one argument list per emission, in the expected order.
    QTest::addColumn<QList<Signal>>("added");
    QTest::addColumn<QList<Signal>>("removed");
    QTest::addColumn<QStringList>("layout");

    const QString a = QStringLiteral("src:a");
    const QString b = QStringLiteral("src:b");
    const QString c = QStringLiteral("src:c");
    const QString d = QStringLiteral("src:d");
    const QString one = QStringLiteral("orvel://1");
    const QString two = QStringLiteral("orvel://2");
    const QList<Signal> none;

    QTest::newRow("new person") << QList<QStringList>() << QStringLiteral("merge src:a src:b") << one << QList<Signal>{{a, one}, {b, one}} << none
                                << QStringList{QStringLiteral("orvel://1[src:a,src:b]"), QStringLiteral("src:c[src:c]"), QStringLiteral("src:d[src:d]"),
                                               QStringLiteral("src:e[src:e]")};
    // Only the contact that joins is announced; src:a and src:b already belong to the person.
    QTest::newRow("contact joins a person") << QList<QStringList>{{a, b}} << QStringLiteral("merge orvel://1 src:c") << one << QList<Signal>{{c, one}}
                                            << none
                                            << QStringList{QStringLiteral("orvel://1[src:a,src:b,src:c]"), QStringLiteral("src:d[src:d]"),
                                                           QStringLiteral("src:e[src:e]")};
    QTest::newRow("two persons become one") << QList<QStringList>{{a, b}, {c, d}} << QStringLiteral("merge orvel://2 orvel://1") << two
                                            << QList<Signal>{{a, two}, {b, two}} << none
                                            << QStringList{QStringLiteral("orvel://2[src:a,src:b,src:c,src:d]"), QStringLiteral("src:e[src:e]")};
    // A removal carries the contact URI alone, not the person it left.
    QTest::newRow("contact leaves") << QList<QStringList>{{a, b, c}} << QStringLiteral("unmerge src:c") << QStringLiteral("true") << none
                                    << QList<Signal>{{c}}
                                    << QStringList{QStringLiteral("orvel://1[src:a,src:b]"), QStringLiteral("src:c[src:c]"), QStringLiteral("src:d[src:d]"),
                                                   QStringLiteral("src:e[src:e]")};
    // Dissolving a person reports each of its contacts, and each gets a row of its own again.
    QTest::newRow("person dissolved") << QList<QStringList>{{a, b}} << QStringLiteral("unmerge orvel://1") << QStringLiteral("true") << none
                                      << QList<Signal>{{a}, {b}}
                                      << QStringList{QStringLiteral("src:a[src:a]"), QStringLiteral("src:b[src:b]"), QStringLiteral("src:c[src:c]"),
                                                     QStringLiteral("src:d[src:d]"), QStringLiteral("src:e[src:e]")};
}

void OtherProcessMergesTest::modelsAndPersonsFollow()
{
    QFETCH(QList<QStringList>, stored);
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(QList<Signal>, added);
    QFETCH(QList<Signal>, removed);
    QFETCH(QStringList, layout);

    PersonManager *const manager = PersonManager::instance();
    for (const QStringList &ids : qAsConst(stored)) {
        QVERIFY(!manager->mergeContacts(ids).isNull());
    }
    PersonsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy initialized(&model, &PersonsModel::modelInitialized);
    // The model fills itself later, from the event loop. Until it has done so the helper must not
    // start, or the row would not test an update.
    QVERIFY(initialized.wait());
    // src:a belongs to the person concerned in every data row, so this object has to notice each
    // of the commands.
    PersonData person(QStringLiteral("src:a"));
    QSignalSpy personChanged(&person, &PersonData::dataChanged);
    // The spies start after the merges made here, so they record only what the helper causes.
    QSignalSpy addedSpy(manager, &PersonManager::contactAddedToPerson);
    QSignalSpy removedSpy(manager, &PersonManager::contactRemovedFromPerson);

    QCOMPARE(inOtherProcess(command), answer);
    // The changes reach this process through its event loop, which this macro keeps running.
    // Waiting for the sum covers both signals; the exact lists are compared afterwards.
    QTRY_COMPARE(addedSpy.count() + removedSpy.count(), added.count() + removed.count());
    QCOMPARE(addedSpy, added);
    QCOMPARE(removedSpy, removed);
    QCOMPARE(TestModelEvents::layout(&model, TestModelEvents::Sorted), layout);

    // Both show what objects made now from the database show.
    PersonsModel fresh;
    // Attaching the spy after construction is early enough, because the model reports its
    // initialization only from the event loop.
    QVERIFY(QSignalSpy(&fresh, &PersonsModel::modelInitialized).wait());
    QCOMPARE(TestModelEvents::layout(&fresh, TestModelEvents::Sorted), layout);
    const PersonData freshPerson(QStringLiteral("src:a"));
    QCOMPARE(person.personUri(), freshPerson.personUri());
    QCOMPARE(person.contactUris(), freshPerson.contactUris());
    // How often the person reports a change is left open, as long as it does so at least once.
    QVERIFY(!personChanged.isEmpty());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Decided before Qt Test sees the arguments, which would not know the helper option.
    if (arguments.size() == 3 && arguments.at(1) == s_helperOption) {
        return runStoreHelper(arguments.at(2));
    }
    OtherProcessMergesTest test;
    // QTEST_MAIN would normally do this. The main function is written by hand because the program
    // has two roles.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_otherprocessmerges.moc"
