// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardindex.h"

#include "vcardcontact.h"
#include "vcardmemory.h"
#include "vcardnaming.h"
#include "vcarduri.h"

#include <algorithm>
#include <utility>

namespace
{
// Holds the cards of every file read, grouped by collection, together with the contacts made from
// them and a running total of files and memory cost. Changes come in two steps: install() and
// retire() alter files and note what they touched, then settle() names the cards, creates or takes
// up contacts and reports the difference. Between the two steps contacts() still shows the former
// state, while new cards have neither URI nor contact. Naming is confined to the new files of a
// collection where the UIDs allow it; otherwise the whole collection is named again.
const QChar Separator = QLatin1Char('/');

QString collectionOf(const QString &path)
{
    return path.left(path.lastIndexOf(Separator));
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(Separator) + 1);
}

QString pathOf(const QString &collection, const QString &fileName)
{
    return collection + Separator + fileName;
}
}

VCardIndex::VCardIndex(const VCardFolders &folders, VCardStore *store)
    : m_folders(folders)
    , m_store(store)
{
}

QMap<QString, Orvel::AbstractContact::Ptr> VCardIndex::contacts() const
{
    return m_contacts;
}

int VCardIndex::fileCount() const
{
    return m_fileCount;
}

// The pointer leads into the hashes and holds only until the next install() or retire(). Callers
// here copy what they need from it.
const VCardIndex::File *VCardIndex::file(const QString &path) const
{
    const auto collection = m_collections.constFind(collectionOf(path));
    if (collection == m_collections.cend()) {
        return nullptr;
    }
    const auto file = collection->files.constFind(fileNameOf(path));
    return file == collection->files.cend() ? nullptr : &*file;
}

bool VCardIndex::hasFile(const QString &path, VCardSnapshot::Signature *signature) const
{
    const File *const found = file(path);
    if (found && signature) {
        *signature = found->signature;
    }
    return found;
}

QHash<QString, VCardSnapshot::Signature> VCardIndex::signatures() const
{
    QHash<QString, VCardSnapshot::Signature> signatures;
    signatures.reserve(m_fileCount);
    for (auto collection = m_collections.cbegin(); collection != m_collections.cend(); ++collection) {
        for (auto file = collection->files.cbegin(); file != collection->files.cend(); ++file) {
            signatures.insert(pathOf(collection.key(), file.key()), file->signature);
        }
    }
    return signatures;
}

QVector<VCardIndex::Card> VCardIndex::cards(const QString &path) const
{
    const File *const found = file(path);
    return found ? found->cards : QVector<Card>();
}

qint64 VCardIndex::cost() const
{
    return m_cost;
}

qint64 VCardIndex::cost(const QString &path) const
{
    const File *const found = file(path);
    return found ? found->cost : 0;
}

QString VCardIndex::uriCollection(const QString &collection) const
{
    const QStringList name = m_folders.collectionName(collection);
    // Only a folder moved or re-linked since its files were listed lies in no configured
    // place; its cards are gone at the next listing, and named by its path until then.
    return name.isEmpty() ? VCardUri::absoluteCollection(collection) : VCardUri::collection(name);
}

QString VCardIndex::uriForUid(const QString &collection, const QString &uid) const
{
    return VCardUri::forUid(uriCollection(collection), uid);
}

// Goes from the URI to the contact, from the contact to its file, and then looks for the card
// holding that same contact to learn its position.
bool VCardIndex::find(const QString &uri, Location *location) const
{
    const auto found = m_contacts.constFind(uri);
    if (found == m_contacts.cend()) {
        return false;
    }
    // The index makes every contact it holds, so each is a VCardContact and knows its file;
    // its place in the file is not its own, as an unchanged card keeps its contact.
    const QString path = static_cast<const VCardContact *>(found->data())->path();
    // A retired file is gone here at once, though its contacts stay in m_contacts until settle();
    // such a URI is reported as not found.
    const File *const holder = file(path);
    if (!holder) {
        return false;
    }
    const auto card = std::find_if(holder->cards.cbegin(), holder->cards.cend(), [&found](const Card &candidate) {
        return candidate.contact == *found;
    });
    if (card == holder->cards.cend()) {
        return false;
    }
    // The location may be null when the caller only asks whether the card can be found.
    if (location) {
        *location = {path, int(card - holder->cards.cbegin())};
    }
    return true;
}

void VCardIndex::install(const QString &path, const VCardSnapshot::Signature &signature, const QVector<QByteArray> &cards,
                         const QStringList &uids)
{
    install(path, signature, VCardHeldText::held(cards), uids);
}

void VCardIndex::install(const QString &path, const VCardSnapshot::Signature &signature, const QVector<VCardHeldText> &cards,
                         const QStringList &uids)
{
    // Replacing a file is retiring it and adding it anew. The old cards wait in m_released, where
    // settle() can match them with the new ones. This must precede the lookup of the collection,
    // as retiring its last file erases the collection.
    retire(path);
    const QString collection = collectionOf(path);
    // The collection's key is the one string of its path that its files and contacts share.
    auto files = m_collections.find(collection);
    if (files == m_collections.end()) {
        files = m_collections.insert(collection, Collection());
    }
    File file;
    file.signature = signature;
    file.cards.reserve(cards.size());
    file.cost = VCardMemory::cost(cards);
    // A list of another length cannot be matched to the cards by position, so the UIDs are then
    // read from the texts.
    const bool uidsRead = uids.size() == cards.size();
    for (int i = 0; i < cards.size(); ++i) {
        const QString uid = uidsRead ? uids.at(i) : VCardNaming::uid(cards.at(i).text());
        file.cards.append({cards.at(i), uid, QString(), QString(), {}});
        // Cards without a UID are not counted; retire() relies on that when it finds no count for
        // them.
        if (!uid.isEmpty()) {
            ++files->uidCounts[uid];
        }
    }
    // namedAlone can only go from true to false until settle() clears it: a single card that
    // depends on others makes the whole collection be named again. If "a.vcf" holds UID X and
    // "b.vcf" arrives with X too, the count is 2, and "a.vcf" may need another name as well.
    Touched &touched = m_touched[files.key()];
    // Counted first: the cards of one file may carry the same UID.
    for (const Card &card : qAsConst(file.cards)) {
        touched.namedAlone = touched.namedAlone && isNamedAlone(*files, card.uid, cards.size() == 1);
    }
    const QString fileName = fileNameOf(path);
    files->files.insert(fileName, file);
    touched.installed.insert(fileName);
    ++m_fileCount;
    // The cost stored with the file is the amount retire() subtracts, so the total stays exact
    // without being computed again.
    m_cost += file.cost;
}

void VCardIndex::retire(const QString &path)
{
    const auto files = m_collections.find(collectionOf(path));
    if (files == m_collections.end()) {
        return;
    }
    const auto file = files->files.find(fileNameOf(path));
    if (file != files->files.end()) {
        retire(files.key(), file);
    }
}

void VCardIndex::retire(const QString &collection, Files::iterator file)
{
    // The collection argument may refer to the key inside m_collections, so it must not be read
    // after the collection is erased at the end.
    const auto files = m_collections.find(collection);
    Touched &touched = m_touched[files.key()];
    // A file installed and retired before settle() must leave this set, since nameCollection()
    // looks up each of its names without checking that the file exists.
    touched.installed.remove(file.key());
    for (const Card &card : qAsConst(file->cards)) {
        m_released.insert(card.uri, {card.text, file.key(), card.contact});
        // Tested before the counts go down. If two cards share a UID, the count is still 2 here,
        // which shows that the card staying behind may get a new name; after the decrement it
        // would look unique.
        touched.namedAlone = touched.namedAlone && isNamedAlone(*files, card.uid, file->cards.size() == 1);
    }
    for (const Card &card : qAsConst(file->cards)) {
        // A count that reaches zero is erased, so the hash holds just the UIDs present in the
        // collection.
        const auto count = files->uidCounts.find(card.uid);
        if (count != files->uidCounts.end() && --*count == 0) {
            files->uidCounts.erase(count);
        }
    }
    m_cost -= file->cost;
    files->files.erase(file);
    --m_fileCount;
    if (files->files.isEmpty()) {
        m_collections.erase(files);
    }
}

void VCardIndex::retireAllBut(const QSet<QString> &present)
{
    // The paths are collected first because retire() erases from the very hashes being walked.
    QStringList gone;
    for (auto collection = m_collections.cbegin(); collection != m_collections.cend(); ++collection) {
        for (auto file = collection->files.cbegin(); file != collection->files.cend(); ++file) {
            const QString path = pathOf(collection.key(), file.key());
            if (!present.contains(path)) {
                gone.append(path);
            }
        }
    }
    for (const QString &path : qAsConst(gone)) {
        retire(path);
    }
}

bool VCardIndex::isNamedAlone(const Collection &collection, const QString &uid, bool alone)
{
    // Rule 1 names a card by a UID that is its own; rule 3 skips the content UIDs cards carry.
    return uid.isEmpty() ? alone : collection.uidCounts.value(uid) == 1 && !VCardNaming::isContentUid(uid);
}

// Must follow a round of install() and retire() calls. Every touched collection is named before
// anything is removed, because naming takes entries out of m_released. For an edited card that
// keeps its URI, the old contact is released, a new one takes the URI and is reported as changed,
// and no removal is reported.
VCardIndex::Changes VCardIndex::settle()
{
    Changes changes;
    for (auto touched = m_touched.cbegin(); touched != m_touched.cend(); ++touched) {
        nameCollection(touched.key(), touched->namedAlone ? &touched->installed : nullptr, &changes);
    }
    // What no card took up again is gone.
    for (auto it = m_released.cbegin(); it != m_released.cend(); ++it) {
        m_contacts.remove(it.key());
        changes.removed.append(it.key());
    }
    m_touched.clear();
    m_released.clear();
    return changes;
}

void VCardIndex::nameCollection(const QString &collection, const QSet<QString> *fileNames, Changes *changes)
{
    const auto files = m_collections.find(collection);
    // The last file of the collection was retired: there is nothing to name, and settle() reports
    // its released cards as removed.
    if (files == m_collections.end()) {
        return;
    }
    // Place i belongs to card i of the list given to the naming, which is how a name finds its way
    // back. The card pointers hold because no file is added or removed in this method.
    struct Place {
        QString fileName;
        Card *card;
    };
    QVector<VCardNaming::Card> cards;
    QVector<Place> places;
    const auto add = [&](Files::iterator file) {
        const QString path = pathOf(files.key(), file.key());
        for (int i = 0; i < file->cards.size(); ++i) {
            Card &card = file->cards[i];
            // Only a card alone in its file is held without its photo, and naming reads no such text.
            cards.append({path, i, file->cards.size() == 1, card.uid, card.text.text()});
            places.append({file.key(), &card});
        }
    };
    if (fileNames) {
        for (const QString &fileName : *fileNames) {
            add(files->files.find(fileName));
        }
    } else {
        for (auto file = files->files.begin(); file != files->files.end(); ++file) {
            add(file);
        }
    }
    const QVector<VCardNaming::Name> names = VCardNaming::name(uriCollection(files.key()), cards);

    // First every URI given up, so that another card of the collection can take it.
    QVector<int> renamed;
    for (int i = 0; i < names.size(); ++i) {
        Card &card = *places.at(i).card;
        // The contact is tested too, as a newly installed card has none yet and must go through
        // the steps below.
        if (card.contact && card.uri == names.at(i).uri) {
            continue;
        }
        if (card.contact) {
            // A card renamed within an untouched file gives up its old URI just like a retired
            // one; if no other card takes it, settle() reports it as removed.
            m_released.insert(card.uri, {card.text, places.at(i).fileName, card.contact});
        }
        card.uri = names.at(i).uri;
        card.contentUid = names.at(i).contentUid;
        renamed.append(i);
    }
    for (const int i : qAsConst(renamed)) {
        const Place &place = places.at(i);
        Card &card = *place.card;
        const auto released = m_released.find(card.uri);
        const bool existed = released != m_released.end();
        // A URI names its collection, so a card it was released by was of this one.
        if (existed && released->text == card.text && released->fileName == place.fileName) {
            // The card is the same in the same file, as after a file was rewritten without a
            // change to it: the old contact object stays in use and nothing is reported.
            card.contact = released->contact;
        } else {
            // The contact is built with its file name, so the same text under the same URI in a
            // renamed file still needs a new one and is reported as changed. A URI that nobody
            // released is reported as added.
            card.contact = Orvel::AbstractContact::Ptr(new VCardContact(card.uri, files.key(), place.fileName, card.text, m_store));
            (existed ? changes->changed : changes->added).append({card.uri, card.contact});
        }
        if (existed) {
            // What remains in m_released counts as gone, so a URI taken up again must leave it, or
            // settle() would remove the contact just inserted.
            m_released.erase(released);
        }
        m_contacts.insert(card.uri, card.contact);
    }
}
