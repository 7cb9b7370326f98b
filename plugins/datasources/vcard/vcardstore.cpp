#include "vcardstore.h"

#include "vcardcontact.h"
#include "vcardcontactmapping.h"
#include "vcardfilewriter.h"
#include "vcardfolderwatcher.h"
#include "vcardlogging.h"
#include "vcardnaming.h"
#include "vcarduri.h"

#include "format/vcardparser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace
{
// A sync writing many files at once costs one rescan: each change restarts the wait, but
// a rescan never waits longer than the maximum while changes keep coming.
constexpr int RescanDelayMs = 200;
constexpr qint64 MaximumRescanDelayMs = 2000;

const QLatin1String VCardSuffix(".vcf");
const QString CannotAddMessage = QStringLiteral("Cannot add a contact: %1");
const QString CannotChangeMessage = QStringLiteral("Cannot change \"%1\": %2");
const QChar Separator = QLatin1Char('/');

QString collectionOf(const QString &path)
{
    return path.left(path.lastIndexOf(Separator));
}

/** Whether @p uid can name the new card's file as it is. */
bool isFileNameSafe(const QString &uid)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9@._-]{0,199}$"));
    return safe.match(uid).hasMatch();
}
}

const QString VCardStore::CollectionProperty = QStringLiteral("collection");

VCardStore::VCardStore(const VCardFolders &folders, Watching watching, QObject *parent)
    : QObject(parent)
    , m_folders(folders)
{
    m_rescanTimer.setSingleShot(true);
    m_rescanTimer.setInterval(RescanDelayMs);
    connect(&m_rescanTimer, &QTimer::timeout, this, &VCardStore::rescan);
    if (watching == Watching::On) {
        m_watcher = new VCardFolderWatcher(this);
        connect(m_watcher, &VCardFolderWatcher::changed, this, &VCardStore::scheduleRescan);
    }
}

VCardStore::~VCardStore() = default;

void VCardStore::start()
{
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, &VCardStore::initialScan);
    }
}

bool VCardStore::isLoaded() const
{
    return m_loaded;
}

QMap<QString, Orvel::AbstractContact::Ptr> VCardStore::contacts() const
{
    return m_contacts;
}

void VCardStore::initialScan()
{
    if (m_loaded) {
        return;
    }
    const VCardFolders::Listing listing = m_folders.list();
    Changes ignored;
    scan(listing, &ignored);
    m_loaded = true;
    qCDebug(LUMO_PEOPLE_VCARD) << "Read" << m_contacts.size() << "contacts from" << m_files.size() << "files in" << m_folders.entries();
    Q_EMIT loaded(true);
    if (!m_watcher) {
        return;
    }
    // The watches follow the listing, which is what a program waits for. The rescan after
    // them announces what changed before they were in place.
    QTimer::singleShot(0, this, [this, listing] {
        updateWatches(listing);
        rescan();
    });
}

void VCardStore::ensureLoaded()
{
    m_started = true;
    initialScan();
}

void VCardStore::scheduleRescan()
{
    if (!m_rescanTimer.isActive()) {
        m_pendingSince.start();
    }
    if (m_pendingSince.elapsed() < MaximumRescanDelayMs) {
        m_rescanTimer.start();
    }
}

void VCardStore::rescan()
{
    const VCardFolders::Listing listing = m_folders.list();
    // Watched before being read, so that a change after the read fires.
    if (m_watcher) {
        updateWatches(listing);
    }
    Changes changes;
    scan(listing, &changes);
    qCDebug(LUMO_PEOPLE_VCARD) << "Rescanned" << m_files.size() << "files:" << changes.added.size() << "added,"
                               << changes.changed.size() << "changed," << changes.removed.size() << "removed";
    announce(changes);
    Q_EMIT rescanned();
}

void VCardStore::scan(const VCardFolders::Listing &listing, Changes *changes)
{
    // A write interrupted by the end of its process leaves its hidden file behind.
    for (const QString &path : listing.abandoned) {
        if (QFile::remove(path)) {
            qCDebug(LUMO_PEOPLE_VCARD) << "Removed" << path << "left by an interrupted write";
        }
    }
    for (const QString &folder : listing.unreadable) {
        warnOnce(folder, VCardSnapshot::signatureOf(folder), QStringLiteral("cannot be listed"));
    }
    // Only files known before the scan can be gone; a first scan has none to look for.
    const bool hadFiles = !m_files.isEmpty();
    QSet<QString> present;
    for (const QString &path : listing.files) {
        const auto known = m_files.constFind(path);
        VCardSnapshot::Signature signature;
        if (known != m_files.cend()) {
            signature = VCardSnapshot::signatureOf(path);
            if (signature.size < 0) {
                // Gone since the listing.
                continue;
            }
            present.insert(path);
            if (known->signature == signature) {
                continue;
            }
        } else if (hadFiles) {
            present.insert(path);
        }
        const VCardSnapshot snapshot = VCardSnapshot::read(path);
        if (snapshot.error.isEmpty()) {
            install(path, snapshot, changes);
            continue;
        }
        // What was read before stays until the file can be read again. A new file gone
        // since the listing is no problem.
        const VCardSnapshot::Signature current = known != m_files.cend() ? signature : VCardSnapshot::signatureOf(path);
        if (current.size >= 0) {
            warnOnce(path, current, snapshot.error);
        }
    }
    if (hadFiles) {
        QStringList gone;
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            if (!present.contains(it.key())) {
                gone.append(it.key());
            }
        }
        for (const QString &path : qAsConst(gone)) {
            retire(path, changes);
        }
    }
    settle(changes);
}

void VCardStore::install(const QString &path, const VCardSnapshot &snapshot, Changes *changes)
{
    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(snapshot.data, &problems);
    if (!problems.isEmpty()) {
        warnOnce(path, snapshot.signature, QStringLiteral("was read only as far as it is sound: ") + problems.join(QStringLiteral("; ")));
    }
    retire(path, changes);
    File file;
    file.signature = snapshot.signature;
    file.cards.reserve(cards.size());
    for (const VCard &card : cards) {
        file.cards.append({card, QString(), QString(), {}});
    }
    m_files.insert(path, file);
    const QString collection = collectionOf(path);
    m_collections[collection].insert(path);
    changes->collections.insert(collection);
}

void VCardStore::retire(const QString &path, Changes *changes)
{
    const auto file = m_files.find(path);
    if (file == m_files.end()) {
        return;
    }
    const QString collection = collectionOf(path);
    changes->collections.insert(collection);
    for (const Card &card : qAsConst(file->cards)) {
        changes->released.insert(card.uri, {card.card.text(), path, card.contact});
    }
    m_files.erase(file);
    const auto files = m_collections.find(collection);
    files->remove(path);
    if (files->isEmpty()) {
        m_collections.erase(files);
    }
}

void VCardStore::settle(Changes *changes)
{
    for (const QString &collection : qAsConst(changes->collections)) {
        nameCollection(collection, changes);
    }
    for (auto it = changes->released.cbegin(); it != changes->released.cend(); ++it) {
        m_contacts.remove(it.key());
        m_index.remove(it.key());
        changes->removed.append(it.key());
    }
    changes->released.clear();
}

void VCardStore::nameCollection(const QString &collection, Changes *changes)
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
            cards.append({path, i, file.cards.size() == 1, card.card.uid(), card.card.text()});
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
            changes->released.insert(card.uri, {card.card.text(), places.at(i).path, card.contact});
        }
        card.uri = names.at(i).uri;
        card.contentUid = names.at(i).contentUid;
        renamed.append(i);
    }
    for (const int i : qAsConst(renamed)) {
        const Place &place = places.at(i);
        Card &card = *place.card;
        const auto released = changes->released.find(card.uri);
        const bool existed = released != changes->released.end();
        if (existed && released->text == card.card.text() && released->path == place.path) {
            card.contact = released->contact;
        } else {
            card.contact = Orvel::AbstractContact::Ptr(new VCardContact(card.uri, place.path, card.card, this));
            (existed ? changes->changed : changes->added).append({card.uri, card.contact});
        }
        if (existed) {
            changes->released.erase(released);
        }
        m_contacts.insert(card.uri, card.contact);
        m_index.insert(card.uri, {place.path, place.position});
    }
}

void VCardStore::announce(const Changes &changes)
{
    for (const QString &uri : qAsConst(changes.removed)) {
        Q_EMIT contactRemoved(uri);
    }
    for (const auto &change : qAsConst(changes.changed)) {
        Q_EMIT contactChanged(change.first, change.second);
    }
    for (const auto &change : qAsConst(changes.added)) {
        Q_EMIT contactAdded(change.first, change.second);
    }
}

void VCardStore::refresh(const QString &path, const VCardSnapshot &snapshot)
{
    Changes changes;
    if (snapshot.signature.size < 0) {
        retire(path, &changes);
    } else {
        install(path, snapshot, &changes);
    }
    settle(&changes);
    announce(changes);
}

void VCardStore::updateWatches(const VCardFolders::Listing &listing)
{
    QStringList failed = m_watcher->watch(listing.folders);
    // A folder gone since the listing needs no watch.
    failed.erase(std::remove_if(failed.begin(), failed.end(), [](const QString &folder) {
                     return !QFileInfo::exists(folder);
                 }),
                 failed.end());
    if (!failed.isEmpty() && !m_watchWarningGiven) {
        m_watchWarningGiven = true;
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot watch" << failed.size() << "vCard folders, among them" << failed.first()
                                     << "; their changes show only after other changes";
    }
}

void VCardStore::warnOnce(const QString &path, const VCardSnapshot::Signature &signature, const QString &message)
{
    const auto warned = m_warned.constFind(path);
    if (warned != m_warned.cend() && *warned == signature) {
        return;
    }
    m_warned.insert(path, signature);
    qCWarning(LUMO_PEOPLE_VCARD).noquote() << QStringLiteral("vCard file \"%1\" %2").arg(path, message);
}

bool VCardStore::locate(const QString &uri, Located *located)
{
    ensureLoaded();
    QString reason;
    if (find(uri, located, &reason)) {
        return true;
    }
    // Another program may have moved or changed the card since the last rescan.
    rescan();
    if (find(uri, located, &reason)) {
        return true;
    }
    qCWarning(LUMO_PEOPLE_VCARD).noquote() << CannotChangeMessage.arg(uri, reason);
    return false;
}

bool VCardStore::find(const QString &uri, Located *located, QString *reason)
{
    auto place = m_index.constFind(uri);
    if (place == m_index.cend()) {
        *reason = QStringLiteral("no vCard file of this source holds it");
        return false;
    }
    const QString path = place->path;
    // The file could have been swapped for a link out of the folders since it was read.
    if (!m_folders.contains(path)) {
        *reason = QStringLiteral("its file \"%1\" is no vCard file inside the folders").arg(path);
        return false;
    }
    located->path = path;
    located->snapshot = VCardSnapshot::read(path);
    if (!located->snapshot.error.isEmpty()) {
        *reason = QStringLiteral("its file \"%1\" %2").arg(path, located->snapshot.error);
        return false;
    }
    if (m_files.value(path).signature != located->snapshot.signature) {
        // Changed since it was read: what it holds now tells where the card is, if anywhere.
        refresh(path, located->snapshot);
        place = m_index.constFind(uri);
        if (place == m_index.cend() || place->path != path) {
            *reason = QStringLiteral("another program changed \"%1\"").arg(path);
            return false;
        }
    }
    located->position = place->position;
    // The card's own bytes, found in order so that equal cards keep their places.
    const QVector<Card> cards = m_files.value(path).cards;
    int from = 0;
    for (int i = 0; i <= located->position; ++i) {
        located->offset = located->snapshot.data.indexOf(cards.at(i).card.text(), from);
        if (located->offset < 0) {
            *reason = QStringLiteral("its card cannot be found in \"%1\"").arg(path);
            return false;
        }
        from = located->offset + cards.at(i).card.text().size();
    }
    return true;
}

bool VCardStore::replaceFile(const Located &located, const QByteArray &data)
{
    VCardSnapshot written;
    written.data = data;
    if (!VCardFileWriter::replace(located.path, data, located.snapshot, &written.signature)) {
        return false;
    }
    refresh(located.path, written);
    return true;
}

bool VCardStore::addContact(const QVariantMap &properties)
{
    ensureLoaded();
    const QString configured = m_folders.firstFolder();
    if (configured.isEmpty()) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot add a contact: no folder among" << m_folders.entries();
        return false;
    }
    if (!QDir().mkpath(configured)) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot add a contact: cannot create" << configured;
        return false;
    }
    const QString folder = VCardFolders::canonical(configured);
    // Other programs of vdirs look into the collections only.
    const QStringList collections = VCardFolders::collections(folder);
    const QString requested = properties.value(CollectionProperty).toString();
    QString collection = collections.isEmpty() ? folder : collections.first();
    if (!requested.isEmpty()) {
        collection = folder + Separator + requested;
        if (!collections.contains(collection)) {
            qCWarning(LUMO_PEOPLE_VCARD) << "Cannot add a contact: no collection" << requested << "in" << folder;
            return false;
        }
    }
    QString uid = properties.value(VCardContactMapping::UidProperty).toString().trimmed();
    if (uid.isEmpty()) {
        uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    } else if (m_index.contains(VCardUri::forUid(collection, uid))) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot add a contact: the collection" << collection << "already has a card of UID" << uid;
        return false;
    }
    QString problem;
    const QByteArray card = VCardContactMapping::createCard(properties, uid, &problem);
    if (card.isEmpty()) {
        qCWarning(LUMO_PEOPLE_VCARD).noquote() << CannotAddMessage.arg(problem);
        return false;
    }
    QString path = collection + Separator + uid + VCardSuffix;
    if (!isFileNameSafe(uid) || QFile::exists(path)) {
        path = collection + Separator + QUuid::createUuid().toString(QUuid::WithoutBraces) + VCardSuffix;
    }
    VCardSnapshot written;
    written.data = card;
    if (!VCardFileWriter::create(path, card, &written.signature)) {
        return false;
    }
    refresh(path, written);
    return true;
}

bool VCardStore::deleteContact(const QString &uri)
{
    Located located;
    if (!locate(uri, &located)) {
        return false;
    }
    const QVector<Card> cards = m_files.value(located.path).cards;
    if (cards.size() == 1) {
        if (!VCardFileWriter::remove(located.path, located.snapshot)) {
            return false;
        }
        refresh(located.path, VCardSnapshot());
        return true;
    }
    QByteArray data = located.snapshot.data;
    data.remove(located.offset, cards.at(located.position).card.text().size());
    return replaceFile(located, data);
}

bool VCardStore::writeProperty(const QString &uri, const QString &key, const QVariant &value)
{
    Located located;
    if (!locate(uri, &located)) {
        return false;
    }
    const Card card = m_files.value(located.path).cards.at(located.position);
    const QByteArray text = card.card.text();
    QString problem;
    const QByteArray changed =
        VCardContactMapping::withProperty(VCardNaming::textToEdit(card.card, card.contentUid), key, value, &problem);
    if (changed.isEmpty()) {
        qCWarning(LUMO_PEOPLE_VCARD).noquote() << CannotChangeMessage.arg(uri, problem);
        return false;
    }
    QByteArray data = located.snapshot.data;
    data.replace(located.offset, text.size(), changed);
    return replaceFile(located, data);
}
