// SPDX-License-Identifier: LGPL-2.1-or-later
// The example CSV data source, found by the registry as a plugin and shown by the persons model.
#include <LumoPeople/personmanager.h>
#include <LumoPeopleBackend/abstractcontact.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/sourcedescription.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Orvel;

class ExampleDataSourceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void contactsOfTheFileAreListed_data();
    void contactsOfTheFileAreListed();
    void sourceSaysWhyItListsNobody_data();
    void sourceSaysWhyItListsNobody();

private:
    QTemporaryDir m_dir;
};

void ExampleDataSourceTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
}

void ExampleDataSourceTest::contactsOfTheFileAreListed_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("contacts");
    QTest::addColumn<QString>("warning");
    const QStringList both{QStringLiteral("csv:ada|Ada Quill|ada@example.org|"), QStringLiteral("csv:bruno%201|Bruno Stark||+1 555 0102")};
    QTest::newRow("two lines") << QByteArray("ada,Ada Quill,ada@example.org,\nbruno 1,Bruno Stark,,+1 555 0102\n") << true << both << QString();
    // The URIs follow the ids, not the lines.
    QTest::newRow("lines swapped, a comment and a bad line")
        << QByteArray("# id,name,email,phone\nbruno 1,Bruno Stark,,+1 555 0102\n\n,No Id\nada,Ada Quill,ada@example.org\n") << true << both
        << QStringLiteral("^Line 4 of .* is skipped");
    QTest::newRow("no file") << QByteArray() << false << QStringList() << QStringLiteral("^Cannot read the CSV file ");
}

void ExampleDataSourceTest::contactsOfTheFileAreListed()
{
    QFETCH(QByteArray, csv);
    QFETCH(bool, success);
    QFETCH(QStringList, contacts);
    QFETCH(QString, warning);
    const QString path = m_dir.filePath(QStringLiteral("contacts.csv"));
    QFile::remove(path);
    if (!csv.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(csv), qint64(csv.size()));
    }
    qputenv("LUMOPEOPLE_EXAMPLE_CSV", path.toUtf8());
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    }
    QVERIFY(PersonPluginManager::dataSource(QStringLiteral("csv")));

    PersonsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy initialized(&model, &PersonsModel::modelInitialized);
    QVERIFY(initialized.wait(10000));
    QCOMPARE(initialized.first().first().toBool(), success);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex person = model.index(row, 0);
        const auto contact = person.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        QVERIFY(contact);
        shown << QStringList{person.data(PersonsModel::PersonUriRole).toString(), person.data().toString(),
                             contact->customProperty(AbstractContact::EmailProperty).toString(), person.data(PersonsModel::PhoneNumberRole).toString()}
                     .join(QLatin1Char('|'));
    }
    shown.sort();
    QCOMPARE(shown, contacts);
}

void ExampleDataSourceTest::sourceSaysWhyItListsNobody_data()
{
    QTest::addColumn<QString>("file"); // in the temporary folder; null: the variable is not set
    QTest::addColumn<QString>("text"); // %1: the file's path
    QTest::newRow("no file named") << QString() << QStringLiteral("no CSV file: LUMOPEOPLE_EXAMPLE_CSV is not set");
    QTest::newRow("a missing file") << QStringLiteral("gone.csv")
                                    << QStringLiteral("no CSV file: \"%1\", which LUMOPEOPLE_EXAMPLE_CSV names, does not exist");
    QTest::newRow("a file of comments") << QStringLiteral("comments.csv") << QStringLiteral("the CSV file \"%1\" holds no contacts");
}

void ExampleDataSourceTest::sourceSaysWhyItListsNobody()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFile comments(m_dir.filePath(QStringLiteral("comments.csv")));
    QVERIFY(comments.open(QIODevice::WriteOnly));
    QVERIFY(comments.write("# id,name,email,phone\n") > 0);
    comments.close();
    const QString path = file.isNull() ? QString() : m_dir.filePath(file);
    if (path.isNull()) {
        qunsetenv("LUMOPEOPLE_EXAMPLE_CSV");
    } else {
        qputenv("LUMOPEOPLE_EXAMPLE_CSV", path.toUtf8());
    }
    auto *const description = qobject_cast<SourceDescription *>(PersonPluginManager::dataSource(QStringLiteral("csv")));
    QVERIFY(description);
    QCOMPARE(description->emptyStateText(), text.arg(path));
    QCOMPARE(description->settings().size(), 1);
    QCOMPARE(description->settings().constFirst().name, QStringLiteral("LUMOPEOPLE_EXAMPLE_CSV"));
    QCOMPARE(description->logCategory(), QStringLiteral("lumo.people.examplecsv"));
}

QTEST_GUILESS_MAIN(ExampleDataSourceTest)

#include "tst_exampledatasource.moc"
