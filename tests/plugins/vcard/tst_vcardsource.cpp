#include "vcarddatasource.h"
#include "vcardtestfiles.h"
#include "vcarduri.h"

#include <abstracteditablecontact.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace Orvel;

namespace
{
const QByteArray PathVariable = QByteArrayLiteral("LUMOPEOPLE_VCARD_PATH");
const QString SourceCategory = QStringLiteral("lumo.people.vcard");

// The messages of the source's logging category, kept per kind.
QStringList s_warnings;
QStringList s_rescans;
QtMessageHandler s_previousHandler = nullptr;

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

int warningsNaming(const QString &path)
{
    return int(std::count_if(s_warnings.cbegin(), s_warnings.cend(), [&path](const QString &warning) {
        return warning.contains(QLatin1Char('"') + path + QLatin1Char('"'));
    }));
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList names(const QMap<QString, AbstractContact::Ptr> &contacts)
{
    QStringList result;
    for (const AbstractContact::Ptr &contact : contacts) {
        result.append(contact->customProperty(AbstractContact::NameProperty).toString());
    }
    result.sort();
    return result;
}
}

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
    void addContactWritesANewCardIntoTheFirstFolder();
    void deleteContactRemovesOnlyThatContact();
    void setCustomPropertyRewritesOnlyThatProperty();
    void pathsOutsideTheFoldersAreRefused_data();
    void pathsOutsideTheFoldersAreRefused();
    void editingALinkSwappedOutsideIsRefused();
    void badFilesAreSkippedWithOneWarning();
    void contactsAnswerTheirPictures();

private:
    /** A source over LUMOPEOPLE_VCARD_PATH, its initial fetch done. */
    void startSource();
    QString path(const QString &relative) const;

    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<VCardDataSource> m_source;
    QSharedPointer<AllContactsMonitor> m_monitor;
};

void VCardSourceTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    s_previousHandler = qInstallMessageHandler(recordMessage);
    QLoggingCategory::setFilterRules(QStringLiteral("lumo.people.vcard.debug=true"));
}

void VCardSourceTest::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    qputenv(PathVariable, m_dir->path().toUtf8());
    s_warnings.clear();
    s_rescans.clear();
}

void VCardSourceTest::cleanup()
{
    m_monitor.reset();
    m_source.reset();
    m_dir.reset();
    qunsetenv(PathVariable);
}

void VCardSourceTest::startSource()
{
    m_source.reset(new VCardDataSource(nullptr, {}));
    m_monitor = m_source->allContactsMonitor();
    QVERIFY(m_monitor);
    QSignalSpy fetched(m_monitor.data(), &AllContactsMonitor::initialFetchComplete);
    // Reported from the event loop, never while the monitor is made.
    QCOMPARE(fetched.count(), 0);
    QVERIFY(!m_monitor->isInitialFetchComplete());
    QVERIFY(fetched.wait());
    QCOMPARE(fetched.count(), 1);
    QCOMPARE(fetched.first().first().toBool(), true);
}

QString VCardSourceTest::path(const QString &relative) const
{
    return m_dir->filePath(relative);
}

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
    QVERIFY(VCardTestFiles::write(exported,
                                  VCardTestFiles::card(QStringLiteral("Fay"), QStringLiteral("uid-1"))
                                      + VCardTestFiles::card(QStringLiteral("Gus"))
                                      + VCardTestFiles::card(QStringLiteral("Hal"), QStringLiteral("uid-1"))));
    QTemporaryDir elsewhere;
    const QString single = elsewhere.filePath(QStringLiteral("ïvy.vcf"));
    QVERIFY(VCardTestFiles::write(single, VCardTestFiles::card(QStringLiteral("Ivy"))));
    qputenv(PathVariable, (m_dir->path() + QLatin1Char(':') + single).toUtf8());

    startSource();
    const QMap<QString, AbstractContact::Ptr> contacts = m_monitor->contacts();
    QCOMPARE(contacts.keys(),
             sorted({VCardUri::forFile(path(QStringLiteral("ann.vcf"))), VCardUri::forFile(single),
                          VCardUri::forUid(exported, QStringLiteral("uid-1")), VCardUri::forPosition(exported, 2),
                          VCardUri::forPosition(exported, 3), VCardUri::forFile(path(QStringLiteral("work/bob.VCF")))}));
    QCOMPARE(names(contacts),
             (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Fay"), QStringLiteral("Gus"),
                          QStringLiteral("Hal"), QStringLiteral("Ivy")}));
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) {
        QCOMPARE(QUrl(it.key(), QUrl::TolerantMode).scheme(), m_source->dataSourceId());
        QVERIFY(dynamic_cast<AbstractEditableContact *>(it.value().data()));
        QVERIFY(it.value()->customProperty(AbstractContact::VCardProperty).toString().startsWith(QLatin1String("BEGIN:VCARD")));
    }
    QCOMPARE(s_warnings, QStringList());
}

void VCardSourceTest::urisStayTheSameAcrossInstancesAndRescans()
{
    const QString tricky = path(QStringLiteral("a b/#?%25 名前.vcf"));
    QVERIFY(VCardTestFiles::write(tricky, VCardTestFiles::card(QStringLiteral("Ann"))));
    const QString exported = path(QStringLiteral("export.vcf"));
    const QByteArray exportedCards = VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("b"))
        + VCardTestFiles::card(QStringLiteral("Cy"));
    QVERIFY(VCardTestFiles::write(exported, exportedCards));

    startSource();
    const QStringList first = m_monitor->contacts().keys();
    QCOMPARE(first.size(), 3);
    QVERIFY(first.contains(VCardUri::forFile(tricky)));

    // Rewriting the same bytes is no change.
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    QVERIFY(VCardTestFiles::write(exported, exportedCards));
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("dee.vcf")), VCardTestFiles::card(QStringLiteral("Dee"))));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(m_monitor->contacts().keys(), sorted(QStringList(first) << VCardUri::forFile(path(QStringLiteral("dee.vcf")))));

    m_monitor.reset();
    m_source.reset();
    startSource();
    QCOMPARE(m_monitor->contacts().keys(), sorted(QStringList(first) << VCardUri::forFile(path(QStringLiteral("dee.vcf")))));
}

void VCardSourceTest::defaultFolderIsInTheDataLocation()
{
    qunsetenv(PathVariable);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
    QVERIFY(folder.contains(QLatin1String(".qttest")));
    QVERIFY(VCardTestFiles::write(folder + QStringLiteral("/ann.vcf"), VCardTestFiles::card(QStringLiteral("Ann"))));
    startSource();
    const QStringList uris = m_monitor->contacts().keys();
    QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(uris, QStringList{VCardUri::forFile(folder + QStringLiteral("/ann.vcf"))});
}

void VCardSourceTest::liveChangesAreAnnounced()
{
    const QString ann = path(QStringLiteral("work/ann.vcf"));
    QVERIFY(VCardTestFiles::write(ann, VCardTestFiles::card(QStringLiteral("Ann"))));
    startSource();
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    const AbstractContact::Ptr before = m_monitor->contacts().value(VCardUri::forFile(ann));
    QVERIFY(before);

    // Created.
    const QString bob = path(QStringLiteral("bob.vcf"));
    QVERIFY(VCardTestFiles::write(bob, VCardTestFiles::card(QStringLiteral("Bob"))));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toString(), VCardUri::forFile(bob));
    QCOMPARE(added.first().last().value<AbstractContact::Ptr>()->customProperty(AbstractContact::NameProperty).toString(),
             QStringLiteral("Bob"));

    // Modified in place: a new contact object with the new content.
    QVERIFY(VCardTestFiles::write(ann, VCardTestFiles::card(QStringLiteral("Ann Smith"))));
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), VCardUri::forFile(ann));
    const auto modified = changed.first().last().value<AbstractContact::Ptr>();
    QVERIFY(modified != before);
    QCOMPARE(modified->customProperty(AbstractContact::NameProperty).toString(), QStringLiteral("Ann Smith"));
    QCOMPARE(before->customProperty(AbstractContact::NameProperty).toString(), QStringLiteral("Ann"));

    // Replaced by rename, as careful writers do.
    const QString temporary = path(QStringLiteral("work/ann.vcf.tmp"));
    QVERIFY(VCardTestFiles::write(temporary, VCardTestFiles::card(QStringLiteral("Ann Jones"))));
    QCOMPARE(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(ann).constData()), 0);
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.last().last().value<AbstractContact::Ptr>()->customProperty(AbstractContact::NameProperty).toString(),
             QStringLiteral("Ann Jones"));

    // Deleted.
    QVERIFY(QFile::remove(bob));
    QTRY_COMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toString(), VCardUri::forFile(bob));
    QCOMPARE(m_monitor->contacts().keys(), QStringList{VCardUri::forFile(ann)});
    QCOMPARE(added.count(), 1);
    QCOMPARE(changed.count(), 2);
}

void VCardSourceTest::aBurstOfWritesCostsOneRescan()
{
    startSource();
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    constexpr int Files = 1000;
    for (int i = 0; i < Files; ++i) {
        QVERIFY(VCardTestFiles::write(path(QStringLiteral("sync/%1.vcf").arg(i)), VCardTestFiles::card(QStringLiteral("Person %1").arg(i))));
    }
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), Files, 30000);
    QCOMPARE(s_rescans.size(), 1);
    QCOMPARE(m_monitor->contacts().size(), Files);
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
    const QStringList files = QDir(m_dir->path()).entryList({QStringLiteral("*.vcf")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QByteArray written = VCardTestFiles::read(path(files.first()));
    QVERIFY(written.contains("VERSION:4.0\r\n"));
    const QString uid = files.first().chopped(4);
    QVERIFY(!QUuid::fromString(uid).isNull());
    QVERIFY(written.contains("UID:" + uid.toLatin1()));

    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toString(), VCardUri::forFile(path(files.first())));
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
    QVERIFY(VCardTestFiles::write(exported, bob + cy + dee));
    startSource();
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);

    QVERIFY(m_source->deleteContact(VCardUri::forFile(ann)));
    QVERIFY(!QFile::exists(ann));
    QVERIFY(m_source->deleteContact(VCardUri::forUid(exported, QStringLiteral("b"))));
    QCOMPARE(VCardTestFiles::read(exported), cy + dee);
    // Cy, without UID, now is the first card: a new URI by position, the old one is gone.
    QTRY_COMPARE(removed.count(), 3);
    QTRY_COMPARE(m_monitor->contacts().keys(), sorted({VCardUri::forUid(exported, QStringLiteral("d")), VCardUri::forPosition(exported, 1)}));
    QCOMPARE(changed.count(), 0);

    QVERIFY(!m_source->deleteContact(VCardUri::forUid(exported, QStringLiteral("b"))));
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
    const QString uri = VCardUri::forUid(exported, QStringLiteral("c"));
    auto *const contact = dynamic_cast<AbstractEditableContact *>(m_monitor->contacts().value(uri).data());
    QVERIFY(contact);

    QVERIFY(contact->setCustomProperty(AbstractContact::NameProperty, QStringLiteral("Cyrus Ü")));
    QByteArray expected = cy;
    expected.replace("FN:Cy\r\n", "FN:Cyrus Ü\r\n");
    QCOMPARE(VCardTestFiles::read(exported), bob + expected);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), uri);
    QCOMPARE(changed.first().last().value<AbstractContact::Ptr>()->customProperty(AbstractContact::NameProperty).toString(),
             QStringLiteral("Cyrus Ü"));
}

void VCardSourceTest::pathsOutsideTheFoldersAreRefused_data()
{
    // In "file": {folder} the configured folder, {beside} a folder beside it, {name} that folder's name.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("dot-dot out of the folder") << QStringLiteral("{folder}/../{name}/victim.vcf") << QStringLiteral("vcard");
    QTest::newRow("link inside pointing out") << QStringLiteral("{folder}/link.vcf") << QStringLiteral("vcard");
    QTest::newRow("file outside") << QStringLiteral("{beside}/victim.vcf") << QStringLiteral("vcard");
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
    const QStringList inside{QStringLiteral("mine.vcf"), QStringLiteral("notes.txt"), QStringLiteral(".hidden.vcf")};
    for (const QString &name : inside) {
        QVERIFY(VCardTestFiles::write(path(name), card));
    }
    QVERIFY(QFile::link(victim, path(QStringLiteral("link.vcf"))));
    startSource();
    QCOMPARE(m_monitor->contacts().keys(), QStringList{VCardUri::forFile(path(QStringLiteral("mine.vcf")))});

    file.replace(QLatin1String("{folder}"), m_dir->path())
        .replace(QLatin1String("{beside}"), outside.path())
        .replace(QLatin1String("{name}"), QFileInfo(outside.path()).fileName());
    QString uri = VCardUri::forFile(file);
    uri.replace(0, uri.indexOf(QLatin1Char(':')), scheme);
    QVERIFY(!m_source->deleteContact(uri));
    QCOMPARE(warningsNaming(uri), 1);
    QCOMPARE(VCardTestFiles::read(victim), card);
    for (const QString &name : inside) {
        QCOMPARE(VCardTestFiles::read(path(name)), card);
    }
    QVERIFY(QFileInfo(path(QStringLiteral("link.vcf"))).isSymLink());
}

void VCardSourceTest::editingALinkSwappedOutsideIsRefused()
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.vcf"));
    const QByteArray victimCard = VCardTestFiles::card(QStringLiteral("Victim"));
    QVERIFY(VCardTestFiles::write(victim, victimCard));
    const QString ann = path(QStringLiteral("ann.vcf"));
    QVERIFY(VCardTestFiles::write(ann, VCardTestFiles::card(QStringLiteral("Ann"))));
    startSource();
    const AbstractContact::Ptr contact = m_monitor->contacts().value(VCardUri::forFile(ann));
    QVERIFY(contact);

    // After listing, the file is swapped for a link to a file outside.
    QVERIFY(QFile::remove(ann));
    QVERIFY(QFile::link(victim, ann));
    QVERIFY(!dynamic_cast<AbstractEditableContact *>(contact.data())->setCustomProperty(AbstractContact::NameProperty, QStringLiteral("Mallory")));
    QVERIFY(!m_source->deleteContact(VCardUri::forFile(ann)));
    QCOMPARE(VCardTestFiles::read(victim), victimCard);
    QVERIFY(QFileInfo(ann).isSymLink());
}

void VCardSourceTest::badFilesAreSkippedWithOneWarning()
{
    const QByteArray ann = VCardTestFiles::card(QStringLiteral("Ann"));
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i) {
        garbage[i] = char((i * 7919) % 251);
    }
    QByteArray truncated = VCardTestFiles::card(QStringLiteral("Bob"), QStringLiteral("b")) + VCardTestFiles::card(QStringLiteral("Cut"));
    truncated.chop(QByteArrayLiteral("END:VCARD\r\n").size());
    const QMap<QString, QByteArray> files{{path(QStringLiteral("ann.vcf")), ann},
                                          {path(QStringLiteral("garbage.vcf")), garbage},
                                          {path(QStringLiteral("truncated.vcf")), truncated},
                                          {path(QStringLiteral("locked/unreadable.vcf")), ann},
                                          {path(QStringLiteral("closed/inside.vcf")), ann}};
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QVERIFY(VCardTestFiles::write(it.key(), it.value()));
    }
    QVERIFY(QFile::setPermissions(path(QStringLiteral("locked/unreadable.vcf")), QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("closed")), QFileDevice::WriteOwner));
    const bool permissionsHold = ::access(QFile::encodeName(path(QStringLiteral("locked/unreadable.vcf"))).constData(), R_OK) != 0;

    startSource();
    QStringList expected{VCardUri::forFile(path(QStringLiteral("ann.vcf"))), VCardUri::forFile(path(QStringLiteral("truncated.vcf")))};
    if (!permissionsHold) {
        // Running with privileges that read everything.
        expected.append(VCardUri::forFile(path(QStringLiteral("closed/inside.vcf"))));
        expected.append(VCardUri::forFile(path(QStringLiteral("locked/unreadable.vcf"))));
    }
    QCOMPARE(m_monitor->contacts().keys(), sorted(expected));
    QCOMPARE(warningsNaming(path(QStringLiteral("garbage.vcf"))), 1);
    QCOMPARE(warningsNaming(path(QStringLiteral("truncated.vcf"))), 1);
    QCOMPARE(warningsNaming(path(QStringLiteral("ann.vcf"))), 0);
    if (permissionsHold) {
        QCOMPARE(warningsNaming(path(QStringLiteral("locked/unreadable.vcf"))), 1);
        QCOMPARE(warningsNaming(path(QStringLiteral("closed"))), 1);
    }

    // A rescan warns no more about the same unchanged files.
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    const int warnings = s_warnings.size();
    QVERIFY(VCardTestFiles::write(path(QStringLiteral("dee.vcf")), VCardTestFiles::card(QStringLiteral("Dee"))));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(s_warnings.size(), warnings);

    QVERIFY(QFile::setPermissions(path(QStringLiteral("closed")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile::setPermissions(it.key(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(VCardTestFiles::read(it.key()), it.value());
    }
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
    const QByteArray noImage = "PHOTO;ENCODING=b:" + QByteArray("not an image").toBase64() + "\r\n";
    const QString inlinePhoto = path(QStringLiteral("inline.vcf"));
    const QString uriPhoto = path(QStringLiteral("uri.vcf"));
    const QString noPicture = path(QStringLiteral("none.vcf"));
    // The first photo that decodes is the picture.
    QVERIFY(VCardTestFiles::write(inlinePhoto, head + noImage + "PHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64() + "\r\n" + tail));
    QVERIFY(VCardTestFiles::write(uriPhoto, head + "PHOTO;VALUE=uri:http://example.org/a.png\r\n" + tail));
    QVERIFY(VCardTestFiles::write(noPicture, head + noImage + tail));
    startSource();
    const auto contacts = m_monitor->contacts();
    QCOMPARE(contacts.size(), 3);

    const AbstractContact::Ptr withImage = contacts.value(VCardUri::forFile(inlinePhoto));
    QVERIFY(withImage);
    for (int request = 0; request < 2; ++request) {
        const QVariant picture = withImage->customProperty(AbstractContact::PictureProperty);
        QCOMPARE(picture.userType(), int(QMetaType::QImage));
        QCOMPARE(picture.value<QImage>().convertToFormat(QImage::Format_RGB32), image);
    }
    QCOMPARE(withImage->customProperty(AbstractContact::NameProperty).toString(), QStringLiteral("Ann"));
    QCOMPARE(contacts.value(VCardUri::forFile(uriPhoto))->customProperty(AbstractContact::PictureProperty),
             QVariant(QUrl(QStringLiteral("http://example.org/a.png"))));
    QVERIFY(!contacts.value(VCardUri::forFile(noPicture))->customProperty(AbstractContact::PictureProperty).isValid());
}

QTEST_GUILESS_MAIN(VCardSourceTest)

#include "tst_vcardsource.moc"
