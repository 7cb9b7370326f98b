// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcache.h"

#include "carddavlogging.h"
#include "vcardfilewriter.h"
#include "vcardsnapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace
{
// Keeps one address book on disk as a folder of card files plus a JSON state file that maps card
// hrefs to file names and ETags. The object holds just the folder path, so nothing read is kept
// between calls. Card files go through VCardFileWriter and VCardSnapshot, the state through
// QSaveFile. root() and folderFor() give a folder to construct it with, fileNameFor() the name for
// a card, and writeCards() has to come before the writeState() that names those cards.
const QLatin1String StateFile(".carddav-state.json");
const QLatin1String CacheFolder("/lumopeople/carddav/");
const QLatin1String UrlKey("url");
const QLatin1String DisplayNameKey("displayName");
const QLatin1String SyncTokenKey("syncToken");
const QLatin1String CardsKey("cards");
const QLatin1String FileKey("file");
const QLatin1String EtagKey("etag");
const QLatin1String VCardSuffix(".vcf");
constexpr qint64 MaxStateSize = 256 * 1024 * 1024;

/** A name that is the same on every file system and no hidden or special one. */
bool isPlainFileName(const QString &name)
{
    // The first character may not be a dot, which rules out hidden names and with them the state
    // file. A slash is not accepted, so a name cannot lead out of the folder. "12.vcf" passes,
    // ".vcf" and "a b.vcf" do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@+-][A-Za-z0-9._@+-]{0,99}\\.vcf$"));
    return plain.match(name).hasMatch();
}

QString hashedName(const QString &text)
{
    // Forty hexadecimal digits, so with the suffix the name passes isPlainFileName() when the
    // state is read back.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}
}

CardDavCache::CardDavCache(const QString &folder)
    : m_folder(folder)
{
}

QString CardDavCache::folder() const
{
    return m_folder;
}

bool CardDavCache::exists() const
{
    return QFile::exists(path(StateFile));
}

bool CardDavCache::readState(State *state) const
{
    QFile file(path(StateFile));
    // Returns without a warning and leaves *state untouched. The size is checked before readAll()
    // would take the whole file into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxStateSize) {
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("CardDAV cache state \"%1\" is unsound: %2").arg(file.fileName(), error.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    state->url = QUrl(root.value(UrlKey).toString());
    state->displayName = root.value(DisplayNameKey).toString();
    state->syncToken = root.value(SyncTokenKey).toString();
    state->cards.clear();
    const QJsonObject cards = root.value(CardsKey).toObject();
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        const QJsonObject card = it.value().toObject();
        const QString name = card.value(FileKey).toString();
        // The name is later joined to the folder path, so an entry with any other kind of name is
        // dropped, while the rest of the state is still used.
        if (isPlainFileName(name)) {
            state->cards.insert(it.key(), {name, card.value(EtagKey).toString().toUtf8()});
        }
    }
    return true;
}

bool CardDavCache::writeState(const State &state) const
{
    QJsonObject cards;
    for (auto it = state.cards.begin(); it != state.cards.end(); ++it) {
        cards.insert(it.key(), QJsonObject{{FileKey, it->file}, {EtagKey, QString::fromUtf8(it->etag)}});
    }
    const QJsonObject root{{UrlKey, state.url.toString()},
                           {DisplayNameKey, state.displayName},
                           {SyncTokenKey, state.syncToken},
                           {CardsKey, cards}};
    // Until commit() succeeds the old state file stays in place; after a failure the destructor
    // discards the temporary file. Permissions are narrowed before the first byte is written.
    QSaveFile file(path(StateFile));
    // It names the server, the cards and their ETags: kept as private as the cards.
    if (!VCardFileWriter::createFolder(m_folder) || !file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("CardDAV cache state \"%1\" could not be written: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

QByteArray CardDavCache::readCard(const Card &card) const
{
    const VCardSnapshot snapshot = VCardSnapshot::read(path(card.file));
    return snapshot.error.isEmpty() ? withCrLf(snapshot.data) : QByteArray();
}

QVector<bool> CardDavCache::writeCards(const QVector<QPair<Card, QByteArray>> &cards) const
{
    if (!VCardFileWriter::createFolder(m_folder)) {
        // One entry per card even here, since CardDavCardBatch::read() indexes the result by
        // position.
        return QVector<bool>(cards.size(), false);
    }
    QVector<VCardFileWriter::Write> writes;
    writes.reserve(cards.size());
    for (const auto &card : cards) {
        const QString filePath = path(card.first.file);
        writes.append({filePath, card.second, VCardSnapshot::read(filePath)});
    }
    return VCardFileWriter::writeAll(writes);
}

// Counts first, then copies, so the result is allocated once at its final size: "a\nb\r\nc\n" has
// 7 bytes and 2 bare LFs and becomes 9 bytes. The result holds no bare LF, so a second call
// returns it unchanged.
QByteArray CardDavCache::withCrLf(const QByteArray &text)
{
    const auto isBareLf = [&text](int i) { return text.at(i) == '\n' && (i == 0 || text.at(i - 1) != '\r'); };
    int bare = 0;
    for (int i = 0; i < text.size(); ++i) {
        bare += isBareLf(i);
    }
    // A text already right, as every card cached so, is returned unchanged and uncopied.
    if (bare == 0) {
        return text;
    }
    QByteArray result;
    result.reserve(text.size() + bare);
    for (int i = 0; i < text.size(); ++i) {
        if (isBareLf(i)) {
            result.append('\r');
        }
        result.append(text.at(i));
    }
    return result;
}

QString CardDavCache::fileNameFor(const QString &href, const QSet<QString> &taken)
{
    // "/book/12.vcf" gives "12.vcf"; an href ending in a slash gives an empty name, which fails
    // the check. The fallback hashes the whole href, not just its last part, so cards of the same
    // name in different folders get different files.
    const QString name = href.section(QLatin1Char('/'), -1);
    return isPlainFileName(name) && !taken.contains(name) ? name : hashedName(href) + VCardSuffix;
}

bool CardDavCache::removeCard(const Card &card) const
{
    const QString filePath = path(card.file);
    const VCardSnapshot current = VCardSnapshot::read(filePath);
    return current.signature.size < 0 || VCardFileWriter::remove(filePath, current);
}

void CardDavCache::removeAbandonedWrites() const
{
    QStringList abandoned;
    // QDir::Hidden is needed to list dot files on Unix. The pattern matches the state file too, so
    // isAbandoned() has to tell it from leftovers.
    const QStringList hidden = QDir(m_folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : hidden) {
        if (VCardFileWriter::isAbandoned(name)) {
            abandoned.append(path(name));
        }
    }
    VCardFileWriter::removeAbandoned(abandoned);
}

bool CardDavCache::removeAll() const
{
    return QDir(m_folder).removeRecursively();
}

QString CardDavCache::root()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + CacheFolder;
}

QString CardDavCache::folderFor(const QString &root, const QString &account, const QUrl &url)
{
    // One folder per account, one below it per book, named by its path: readable and never clashing.
    QString bookPath = url.path();
    while (bookPath.endsWith(QLatin1Char('/'))) {
        bookPath.chop(1);
    }
    // Encoding turns inner slashes into %2F, so the path becomes a single folder name:
    // "/dav/anna/" gives "dav%2Fanna".
    const QString book = QString::fromLatin1(QUrl::toPercentEncoding(bookPath.mid(1)));
    // Dots are not percent-encoded, so the path "/.." would name the parent folder; such a path,
    // like an empty one, gets a hash of the whole URL instead. The root given must end in a slash,
    // as that of root() does.
    return root + account + QLatin1Char('/') + (book.isEmpty() || book.startsWith(QLatin1Char('.')) ? hashedName(url.toString()) : book);
}

QString CardDavCache::path(const QString &file) const
{
    return m_folder + QLatin1Char('/') + file;
}
