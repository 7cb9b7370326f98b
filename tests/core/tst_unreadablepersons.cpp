// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "damagedpersons.h"
#include "testdatasource.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Orvel;

namespace
{
// Shows what a persons model does when the database opens but its stored persons cannot be read:
// it reports a failed listing, shows each contact as a person of its own and leaves the file as it
// was. initTestCase() writes a merged person, damages the table and then opens the shared
// PersonManager on it, so the test depends on these steps and their order. File contents are
// compared byte by byte, and a file that cannot be opened reads as empty.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

/** A persons model over a person database that opens, but whose persons cannot be read. */
class UnreadablePersonsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void modelReportsItsListingFailed();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_damaged;
};

void UnreadablePersonsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("persondb"));
    {
        // A manager of its own in a scope of its own: it is gone before the file is damaged and
        // opened again.
        PersonManager writer(m_path);
        QCOMPARE(writer.mergeContacts({QStringLiteral("src:a"), QStringLiteral("src:b")}), QStringLiteral("orvel://1"));
    }
    QVERIFY(damagePersonsTable(m_path));
    // Read before the shared instance opens the file, so that a write made on opening would show
    // up too.
    m_damaged = fileContents(m_path);
    QVERIFY(PersonManager::instance(m_path)->isUsable());
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
}

void UnreadablePersonsTest::modelReportsItsListingFailed()
{
    auto *const source = new TestDataSource(QStringLiteral("src"));
    for (const QString &uri : {QStringLiteral("src:a"), QStringLiteral("src:b"), QStringLiteral("src:c")}) {
        source->store()->addContact(uri, {{AbstractContact::NameProperty, uri}});
    }
    source->store()->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("src"), source}});

    // Has to be announced before the model is created, and the test fails if the warning does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't read the persons of the database at .* malformed")));
    PersonsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QCOMPARE(PersonManager::instance()->lastFailure(), PersonManager::Failure::Unusable);
    QSignalSpy initialized(&model, &PersonsModel::modelInitialized);
    QTRY_COMPARE(initialized.count(), 1);
    // The source listed everything, but the merged person could not be known.
    QCOMPARE(initialized.first().first().toBool(), false);
    // src:a and src:b were merged, but without the stored person each has a row of its own next to
    // src:c.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(fileContents(m_path), m_damaged);
}

QTEST_GUILESS_MAIN(UnreadablePersonsTest)

#include "tst_unreadablepersons.moc"
