#include "vcardindex.h"
#include "vcardtestfiles.h"

#include "format/vcardparser.h"

#include <QTest>

// What a change of files announces, and which contact objects survive it, without a file system.
class VCardIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settlingTellsWhatChanged();
};

namespace
{
const QString Collection = QStringLiteral("/home/me/contacts/work");
const QString AnnFile = Collection + QStringLiteral("/ann.vcf");
const QString BobFile = Collection + QStringLiteral("/bob.vcf");
const QString MovedFile = Collection + QStringLiteral("/moved.vcf");

/** A version of a file: any signature that differs from the last. */
VCardSnapshot::Signature version(qint64 number)
{
    VCardSnapshot::Signature signature;
    signature.size = 1;
    signature.modified = number;
    return signature;
}

QVector<QByteArray> cards(const QByteArray &text)
{
    return VCardParser::cardTexts(text);
}

QStringList urisOf(const QVector<QPair<QString, Orvel::AbstractContact::Ptr>> &changes)
{
    QStringList uris;
    for (const auto &change : changes) {
        uris.append(change.first);
    }
    uris.sort();
    return uris;
}
}

void VCardIndexTest::settlingTellsWhatChanged()
{
    // Named relative to the configured folder.
    const QString annUri = QStringLiteral("vcard:contacts/work?uid=a");
    const QString bobUri = QStringLiteral("vcard:contacts/work/bob.vcf");
    const QByteArray ann = VCardTestFiles::card(QStringLiteral("Ann"), QStringLiteral("a"));
    VCardIndex index(VCardFolders({QStringLiteral("/home/me/contacts")}), nullptr);

    index.install(AnnFile, version(1), cards(ann));
    index.install(BobFile, version(1), cards(VCardTestFiles::card(QStringLiteral("Bob"))));
    VCardIndex::Changes changes = index.settle();
    QCOMPARE(urisOf(changes.added), (QStringList{bobUri, annUri}));
    QCOMPARE(index.contacts().keys(), (QStringList{bobUri, annUri}));
    const Orvel::AbstractContact::Ptr first = index.contacts().value(annUri);

    // A new version of the same text keeps the contact.
    index.install(AnnFile, version(2), cards(ann));
    changes = index.settle();
    QVERIFY(changes.added.isEmpty() && changes.changed.isEmpty() && changes.removed.isEmpty());
    QCOMPARE(index.contacts().value(annUri), first);

    const QByteArray renamed = VCardTestFiles::card(QStringLiteral("Ann Lee"), QStringLiteral("a"));
    index.install(AnnFile, version(3), cards(renamed));
    changes = index.settle();
    QCOMPARE(urisOf(changes.changed), QStringList{annUri});
    QVERIFY(index.contacts().value(annUri) != first);

    // A card moved to another file keeps its URI; its contact tells the new file.
    index.retire(AnnFile);
    index.install(MovedFile, version(1), cards(renamed));
    changes = index.settle();
    QCOMPARE(urisOf(changes.changed), QStringList{annUri});
    VCardIndex::Location location;
    QVERIFY(index.find(annUri, &location));
    QCOMPARE(location.path, MovedFile);
    QVERIFY(!index.hasFile(AnnFile));

    index.retireAllBut({MovedFile});
    changes = index.settle();
    QCOMPARE(changes.removed, QStringList{bobUri});
    QVERIFY(!index.find(bobUri));
    QCOMPARE(index.fileCount(), 1);
}

QTEST_GUILESS_MAIN(VCardIndexTest)

#include "tst_vcardindex.moc"
