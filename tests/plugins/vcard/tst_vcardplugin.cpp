// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardtestfiles.h"

#include <LumoPeopleBackend/basepersonsdatasourcev2.h>
#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Orvel;

// The vCard source loaded as an installed plugin, feeding the persons model.
class VCardPluginTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void theModelShowsTheFilesContacts();
    void aPersonEditsACardAnotherProgramChanged();

private:
    // Holds both the contacts and the person database, and deletes them when the test object goes.
    QTemporaryDir m_dir;
};

void VCardPluginTest::initTestCase()
{
    // Comes first, so that standard paths lead to test locations and not to the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The folder is set and filled before a test creates the model or asks for the source.
    qputenv("LUMOPEOPLE_VCARD_PATH", m_dir.filePath(QStringLiteral("contacts")).toUtf8());
    QVERIFY(VCardTestFiles::write(m_dir.filePath(QStringLiteral("contacts/ann.vcf")), VCardTestFiles::card(QStringLiteral("Ann"))));
    // Lies in a subfolder, and the model is expected to show it, so folders below the configured
    // one are read too.
    QVERIFY(VCardTestFiles::write(m_dir.filePath(QStringLiteral("contacts/friends/bob.vcf")), VCardTestFiles::card(QStringLiteral("Bob"))));
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
}

void VCardPluginTest::theModelShowsTheFilesContacts()
{
    PersonsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Set up before the event loop runs, so the signal cannot be missed; the wait below runs the
    // loop for up to ten seconds.
    QSignalSpy initialized(&model, &PersonsModel::modelInitialized);
    QVERIFY(initialized.wait(10000));
    QCOMPARE(initialized.first().first().toBool(), true);

    auto *const source = qobject_cast<BasePersonsDataSourceV2 *>(PersonPluginManager::dataSource(QStringLiteral("vcard")));
    QVERIFY(source);
    QCOMPARE(model.rowCount(), 2);
    QStringList names{model.index(0, 0).data().toString(), model.index(1, 0).data().toString()};
    // The order of the rows is not part of the test.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));

    // The canonical path resolves links, which the temporary folder may lie behind. It is empty
    // for a missing file, so it is taken before the contact is deleted.
    const QString annFile = QFileInfo(m_dir.filePath(QStringLiteral("contacts/ann.vcf"))).canonicalFilePath();
    // Named from the configured folder on.
    const QString annUri = QStringLiteral("vcard:contacts/ann.vcf");
    const PersonData ann(annUri);
    QCOMPARE(ann.name(), QStringLiteral("Ann"));
    QVERIFY(ann.isEditable());
    QCOMPARE(ann.contactCustomProperty(QStringLiteral("vcard-file")).toString(), annFile);

    QVERIFY(PersonPluginManager::addContact({{QStringLiteral("name"), QStringLiteral("Cy")}}));
    // The model follows the source with a delay, so the count is polled here and after the
    // deletion.
    QTRY_COMPARE(model.rowCount(), 3);
    QVERIFY(PersonPluginManager::deleteContact(annUri));
    QTRY_COMPARE(model.rowCount(), 2);
}

void VCardPluginTest::aPersonEditsACardAnotherProgramChanged()
{
    const QString file = m_dir.filePath(QStringLiteral("contacts/dee.vcf"));
    QVERIFY(VCardTestFiles::write(file, VCardTestFiles::card(QStringLiteral("Dee"))));
    PersonData dee(QStringLiteral("vcard:contacts/dee.vcf"));
    QTRY_COMPARE(dee.name(), QStringLiteral("Dee"));
    // Several rounds show that an edit also works on a file which the source itself wrote last and
    // another program changed since.
    for (int round = 1; round <= 3; ++round) {
        // Another program adds a line; the edit comes before the source looked.
        const QByteArray theirs = "TEL:+41 79 555 0" + QByteArray::number(round) + "\r\n";
        // Puts the line in front of the card's end, keeping all that earlier rounds wrote.
        QVERIFY(VCardTestFiles::write(file, VCardTestFiles::read(file).replace("END:VCARD", QByteArray(theirs + "END:VCARD"))));
        const QString ours = QStringLiteral("Dee %1").arg(round);
        QVERIFY(dee.setContactCustomProperty(QStringLiteral("name"), ours));
        const QByteArray written = VCardTestFiles::read(file);
        // Both changes have to be in the file. An edit based on the text read earlier would lose
        // the phone line; the file's text is printed on failure.
        QVERIFY2(written.contains(QByteArray("FN:" + ours.toUtf8() + "\r\n")) && written.contains(theirs), written.constData());
        // Compared at once, without polling: the new name has to be visible as soon as the edit
        // returns.
        QCOMPARE(dee.name(), ours);
    }
}

QTEST_MAIN(VCardPluginTest)

#include "tst_vcardplugin.moc"
