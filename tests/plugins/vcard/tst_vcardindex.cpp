// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardindex.h"
#include "vcardnaming.h"
#include "vcardtestfiles.h"

#include "vcardparser.h"

#include <QTest>

// What a change of files announces, and which contact objects survive it, without a file system.
class VCardIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settlingTellsWhatChanged();
    void changedFilesAreNamedAsTheWholeCollection_data();
    void changedFilesAreNamedAsTheWholeCollection();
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
    // The size stays 1 throughout, so the number in the modification time alone makes two versions
    // differ.
    VCardSnapshot::Signature signature;
    signature.size = 1;
    signature.modified = number;
    return signature;
}

QVector<QByteArray> cards(const QByteArray &text)
{
    return VCardParser::cardTexts(text);
}

QByteArray card(const char *name, const QString &uid = QString())
{
    return VCardTestFiles::card(QString::fromLatin1(name), uid);
}

/** The files of a collection by name, and their texts. */
using Files = QMap<QString, QByteArray>;

/** A collection of many cards with UIDs, cards without, two of one UID and a file of three cards without, two equal. */
Files largeCollection()
{
    // Being a map, this is ordered by file name, and inserting under an existing name replaces
    // that file's text.
    Files files;
    for (int i = 0; i < 300; ++i) {
        files.insert(QStringLiteral("f-%1.vcf").arg(i), card("Filler", QStringLiteral("u-%1").arg(i)));
    }
    files.insert(QStringLiteral("ann.vcf"), card("Ann", QStringLiteral("a")));
    files.insert(QStringLiteral("bob.vcf"), card("Bob"));
    // Both files carry the UID "d", which can name one card only. The first by path, dan-1.vcf,
    // gets it and dan-2.vcf is named by its file.
    files.insert(QStringLiteral("dan-1.vcf"), card("Dan", QStringLiteral("d")));
    files.insert(QStringLiteral("dan-2.vcf"), card("Dan Two", QStringLiteral("d")));
    // The first and third cards are equal and have no UID, so their content names differ just by
    // an ordinal: the plain one, then "-2".
    files.insert(QStringLiteral("three.vcf"), card("Cy") + card("Di") + card("Cy"));
    return files;
}

/** Where the card of every URI of @p index is, as "file#position". */
QMap<QString, QString> placesOf(const VCardIndex &index)
{
    QMap<QString, QString> places;
    const QStringList uris = index.contacts().keys();
    for (const QString &uri : uris) {
        VCardIndex::Location location;
        // A URI that cannot be found is left out here, so a map smaller than contacts() reveals a
        // contact without a location.
        if (index.find(uri, &location)) {
            // One more than the folder's length also drops the slash, leaving "bob.vcf" of
            // "/home/me/contacts/work/bob.vcf".
            places.insert(uri, location.path.mid(Collection.size() + 1) + QLatin1Char('#') + QString::number(location.position));
        }
    }
    return places;
}

void installAll(VCardIndex *index, const Files &files, qint64 number)
{
    // All files get the same version number. A second call for the same index needs another number
    // for its files to count as changed.
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        index->install(Collection + QLatin1Char('/') + file.key(), version(number), cards(file.value()));
    }
}

QStringList urisOf(const QVector<QPair<QString, Orvel::AbstractContact::Ptr>> &changes)
{
    QStringList uris;
    for (const auto &change : changes) {
        uris.append(change.first);
    }
    // Sorting makes the comparison independent of the order of announcement, and gives the order
    // in which a QMap lists its keys.
    uris.sort();
    return uris;
}
}

void VCardIndexTest::settlingTellsWhatChanged()
{
    // Named relative to the configured folder.
    const QString annUri = QStringLiteral("vcard:contacts/work?uid=a");
    // Bob's card has no UID and is alone in its file, so the file names it, while Ann's UID names
    // hers within the collection.
    const QString bobUri = QStringLiteral("vcard:contacts/work/bob.vcf");
    const QByteArray ann = VCardTestFiles::card(QStringLiteral("Ann"), QStringLiteral("a"));
    VCardIndex index(VCardFolders({QStringLiteral("/home/me/contacts")}), nullptr);

    index.install(AnnFile, version(1), cards(ann));
    index.install(BobFile, version(1), cards(VCardTestFiles::card(QStringLiteral("Bob"))));
    // Files are installed first and settled together; what came of them is told by the one
    // settle() that follows.
    VCardIndex::Changes changes = index.settle();
    // Bob comes first because '/' sorts before '?' where the two URIs part.
    QCOMPARE(urisOf(changes.added), (QStringList{bobUri, annUri}));
    QCOMPARE(index.contacts().keys(), (QStringList{bobUri, annUri}));
    // Kept to compare object identity below, which tells a reused contact from an equal new one.
    const Orvel::AbstractContact::Ptr first = index.contacts().value(annUri);

    // A new version of the same text keeps the contact.
    index.install(AnnFile, version(2), cards(ann));
    changes = index.settle();
    QVERIFY(changes.added.isEmpty() && changes.changed.isEmpty() && changes.removed.isEmpty());
    QCOMPARE(index.contacts().value(annUri), first);

    // The UID stays "a", so the URI stays as well and the edit has to appear as a change.
    const QByteArray renamed = VCardTestFiles::card(QStringLiteral("Ann Lee"), QStringLiteral("a"));
    index.install(AnnFile, version(3), cards(renamed));
    changes = index.settle();
    QCOMPARE(urisOf(changes.changed), QStringList{annUri});
    // Changed text gives a new contact object under the old URI.
    QVERIFY(index.contacts().value(annUri) != first);

    // A card moved to another file keeps its URI; its contact tells the new file.
    index.retire(AnnFile);
    // Retiring the old file and installing the new one fall into one settle(), which therefore
    // announces the URI as changed.
    index.install(MovedFile, version(1), cards(renamed));
    changes = index.settle();
    QCOMPARE(urisOf(changes.changed), QStringList{annUri});
    VCardIndex::Location location;
    QVERIFY(index.find(annUri, &location));
    QCOMPARE(location.path, MovedFile);
    QVERIFY(!index.hasFile(AnnFile));

    // Only bob.vcf is left to drop, since ann.vcf was retired before.
    index.retireAllBut({MovedFile});
    changes = index.settle();
    QCOMPARE(changes.removed, QStringList{bobUri});
    QVERIFY(!index.find(bobUri));
    QCOMPARE(index.fileCount(), 1);
}

// The rows start from largeCollection(). Installed files are added to it or replace those of the
// same name, and retired ones are taken out first. An edit of one file can rename cards in others,
// which is what many of the rows are about.
void VCardIndexTest::changedFilesAreNamedAsTheWholeCollection_data()
{
    QTest::addColumn<Files>("installed");
    QTest::addColumn<QStringList>("retired");

    // What rule 3 names Cy by: a card carrying it as its UID takes it.
    const QString cyContentUid =
        VCardNaming::name(QStringLiteral("c"), {{QStringLiteral("/c/three.vcf"), 0, false, QString(), card("Cy")}}).first().contentUid;
    const QString ann = QStringLiteral("ann.vcf");
    QTest::newRow("card with its own UID edited") << Files{{ann, card("Ann Lee", QStringLiteral("a"))}} << QStringList();
    QTest::newRow("card moved to another file") << Files{{QStringLiteral("moved.vcf"), card("Ann", QStringLiteral("a"))}}
                                                << QStringList{ann};
    // The name comes from the file, so the edited text leaves the URI as it is.
    QTest::newRow("card without UID edited") << Files{{QStringLiteral("bob.vcf"), card("Bob Lee")}} << QStringList();
    // The card goes from a file URI to a UID URI: one is removed and the other added, though the
    // file is the same.
    QTest::newRow("card given a free UID") << Files{{QStringLiteral("bob.vcf"), card("Bob", QStringLiteral("b"))}} << QStringList();
    // aaa.vcf sorts before ann.vcf and takes the URI of UID "a". Ann's untouched card falls back
    // to the name of its file.
    QTest::newRow("new card taking a UID another carries, earlier by path")
        << Files{{QStringLiteral("aaa.vcf"), card("Ann Again", QStringLiteral("a"))}} << QStringList();
    // With dan-1.vcf gone, the URI of UID "d" passes to dan-2.vcf, whose file URI disappears.
    QTest::newRow("card leaving a UID to its twin") << Files() << QStringList{QStringLiteral("dan-1.vcf")};
    // ann.vcf sorts before both Dan files, so it takes "d" and dan-1.vcf falls back to its file,
    // as dan-2.vcf did already.
    QTest::newRow("card given the UID of its twin") << Files{{ann, card("Ann", QStringLiteral("d"))}} << QStringList();
    // A carried UID goes before a content name, so both Cy cards in three.vcf move up, to "-2" and
    // "-3".
    QTest::newRow("card given a content UID") << Files{{ann, card("Ann", cyContentUid)}} << QStringList();
    // The first Cy keeps the plain content UID; the second has to skip the taken "-2" and becomes
    // "-3".
    QTest::newRow("card given a content UID's second ordinal") << Files{{ann, card("Ann", cyContentUid + QStringLiteral("-2"))}}
                                                               << QStringList();
    // The edited card keeps its URI through the written UID. The last Cy is now the only one with
    // that content, yet must stay "-2", because the plain name is taken.
    QTest::newRow("content UID written in, as an edit does")
        << Files{{QStringLiteral("three.vcf"), card("Cy Lee", cyContentUid) + card("Di") + card("Cy")}} << QStringList();
    // Bob's text is the same, but he is no longer alone in the file, so his name changes from file
    // to content.
    QTest::newRow("file of one card becomes two") << Files{{QStringLiteral("bob.vcf"), card("Bob") + card("Eve")}} << QStringList();
    // The reverse: the remaining Cy is alone and takes the file's URI, and the content names go.
    QTest::newRow("file of three cards becomes one") << Files{{QStringLiteral("three.vcf"), card("Cy")}} << QStringList();
    // The first card gets the UID. The second cannot use its file's name, as it is not alone, and
    // is named by content.
    QTest::newRow("file of two cards of one UID") << Files{{QStringLiteral("bob.vcf"), card("Bob", QStringLiteral("e")) + card("Eve", QStringLiteral("e"))}}
                                                  << QStringList();
    QTest::newRow("files removed") << Files() << QStringList{ann, QStringLiteral("bob.vcf"), QStringLiteral("three.vcf")};
}

// An index that is updated step by step has to end up like one built afresh from the resulting
// files. The announced changes are then checked against a difference worked out here from the
// contacts before and after.
void VCardIndexTest::changedFilesAreNamedAsTheWholeCollection()
{
    QFETCH(Files, installed);
    QFETCH(QStringList, retired);
    const VCardFolders folders({QStringLiteral("/home/me/contacts")});
    VCardIndex index(folders, nullptr);
    Files files = largeCollection();
    installAll(&index, files, 1);
    index.settle();
    // A copy, holding the old contacts so that their pointers can be compared after the update.
    const QMap<QString, Orvel::AbstractContact::Ptr> before = index.contacts();
    const QMap<QString, QString> placesBefore = placesOf(index);

    for (const QString &fileName : qAsConst(retired)) {
        index.retire(Collection + QLatin1Char('/') + fileName);
        files.remove(fileName);
    }
    // Version 2 differs from the first installation, so replaced files are seen as new versions.
    installAll(&index, installed, 2);
    const VCardIndex::Changes changes = index.settle();
    // Brings the plain list of files to the state the index was given, for the fresh index to
    // read.
    for (auto file = installed.cbegin(); file != installed.cend(); ++file) {
        files.insert(file.key(), file.value());
    }

    // The same URIs for the same cards as an index that reads the collection as it is now.
    VCardIndex whole(folders, nullptr);
    installAll(&whole, files, 1);
    whole.settle();
    const QMap<QString, QString> places = placesOf(index);
    QCOMPARE(places, placesOf(whole));
    // No contact may be missing from the places, which would happen if find() failed for its URI.
    QCOMPARE(places.size(), index.contacts().size());

    // What was announced is the difference; a URI of the same text in the same file keeps its contact.
    const QMap<QString, Orvel::AbstractContact::Ptr> after = index.contacts();
    QStringList removed;
    QStringList added;
    QStringList changed;
    // Going through the map in key order yields sorted lists, which the comparisons at the end
    // rely on.
    for (auto contact = before.cbegin(); contact != before.cend(); ++contact) {
        if (!after.contains(contact.key())) {
            removed.append(contact.key());
        } else if (after.value(contact.key()) != contact.value()) {
            changed.append(contact.key());
        } else {
            // Only the file is compared, the part before '#'. A kept contact may change its
            // position, from "three.vcf#2" to "three.vcf#1" for instance, but not its file, since
            // it tells that file.
            QCOMPARE(places.value(contact.key()).section(QLatin1Char('#'), 0, 0),
                     placesBefore.value(contact.key()).section(QLatin1Char('#'), 0, 0));
        }
    }
    for (auto contact = after.cbegin(); contact != after.cend(); ++contact) {
        if (!before.contains(contact.key())) {
            added.append(contact.key());
        }
    }
    // The announced order is left open, so a sorted copy is compared.
    QStringList announcedRemoved = changes.removed;
    announcedRemoved.sort();
    QCOMPARE(announcedRemoved, removed);
    QCOMPARE(urisOf(changes.changed), changed);
    QCOMPARE(urisOf(changes.added), added);
}

QTEST_GUILESS_MAIN(VCardIndexTest)

#include "tst_vcardindex.moc"
