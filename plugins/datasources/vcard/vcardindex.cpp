#include "vcardindex.h"

#include "vcardcontact.h"
#include "vcardnaming.h"

namespace
{
QString collectionOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}
}

VCardIndex::VCardIndex(VCardStore *store)
    : m_store(store)
{
}

QMap<QString, Orvel::AbstractContact::Ptr> VCardIndex::contacts() const
{
    return m_contacts;
}

int VCardIndex::fileCount() const
{
    return m_files.size();
}

bool VCardIndex::hasFile(const QString &path, VCardSnapshot::Signature *signature) const
{
    const auto file = m_files.constFind(path);
    if (file == m_files.cend()) {
        return false;
    }
    if (signature) {
        *signature = file->signature;
    }
    return true;
}

QVector<VCardIndex::Card> VCardIndex::cards(const QString &path) const
{
    return m_files.value(path).cards;
}

bool VCardIndex::find(const QString &uri, Location *location) const
{
    const auto found = m_locations.constFind(uri);
    if (found == m_locations.cend()) {
        return false;
    }
    if (location) {
        *location = *found;
    }
    return true;
}

void VCardIndex::install(const QString &path, const VCardSnapshot::Signature &signature, const QVector<QByteArray> &cards)
{
    retire(path);
    File file;
    file.signature = signature;
    file.cards.reserve(cards.size());
    for (const QByteArray &text : cards) {
        file.cards.append({text, QString(), QString(), {}});
    }
    m_files.insert(path, file);
    const QString collection = collectionOf(path);
    m_collections[collection].insert(path);
    m_touched.insert(collection);
}

void VCardIndex::retire(const QString &path)
{
    const auto file = m_files.find(path);
    if (file == m_files.end()) {
        return;
    }
    const QString collection = collectionOf(path);
    m_touched.insert(collection);
    for (const Card &card : qAsConst(file->cards)) {
        m_released.insert(card.uri, {card.text, path, card.contact});
    }
    m_files.erase(file);
    const auto files = m_collections.find(collection);
    files->remove(path);
    if (files->isEmpty()) {
        m_collections.erase(files);
    }
}

void VCardIndex::retireAllBut(const QSet<QString> &present)
{
    QStringList gone;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        if (!present.contains(it.key())) {
            gone.append(it.key());
        }
    }
    for (const QString &path : qAsConst(gone)) {
        retire(path);
    }
}

VCardIndex::Changes VCardIndex::settle()
{
    Changes changes;
    for (const QString &collection : qAsConst(m_touched)) {
        nameCollection(collection, &changes);
    }
    // What no card took up again is gone.
    for (auto it = m_released.cbegin(); it != m_released.cend(); ++it) {
        m_contacts.remove(it.key());
        m_locations.remove(it.key());
        changes.removed.append(it.key());
    }
    m_touched.clear();
    m_released.clear();
    return changes;
}

void VCardIndex::nameCollection(const QString &collection, Changes *changes)
{
    const auto files = m_collections.constFind(collection);
    if (files == m_collections.cend()) {
        return;
    }
    struct Place {
        QString path;
        int position;
        Card *card;
    };
    QVector<VCardNaming::Card> cards;
    QVector<Place> places;
    for (const QString &path : *files) {
        File &file = *m_files.find(path);
        for (int i = 0; i < file.cards.size(); ++i) {
            Card &card = file.cards[i];
            cards.append({path, i, file.cards.size() == 1, VCardNaming::uid(card.text), card.text});
            places.append({path, i, &card});
        }
    }
    const QVector<VCardNaming::Name> names = VCardNaming::name(collection, cards);

    // First every URI given up, so that another card of the collection can take it.
    QVector<int> renamed;
    for (int i = 0; i < names.size(); ++i) {
        Card &card = *places.at(i).card;
        if (card.contact && card.uri == names.at(i).uri) {
            continue;
        }
        if (card.contact) {
            m_released.insert(card.uri, {card.text, places.at(i).path, card.contact});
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
        if (existed && released->text == card.text && released->path == place.path) {
            card.contact = released->contact;
        } else {
            card.contact = Orvel::AbstractContact::Ptr(new VCardContact(card.uri, place.path, card.text, m_store));
            (existed ? changes->changed : changes->added).append({card.uri, card.contact});
        }
        if (existed) {
            m_released.erase(released);
        }
        m_contacts.insert(card.uri, card.contact);
        m_locations.insert(card.uri, {place.path, place.position});
    }
}
