// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavaddressbook.h"

#include "carddavbooksync.h"
#include "carddavclient.h"
#include "carddavcontact.h"
#include "carddavhttpstatus.h"
#include "carddavlogging.h"
#include "vcardcontactmapping.h"
#include "vcardparser.h"

#include <QThreadPool>
#include <QUuid>

namespace
{
const QByteArray Put("PUT");
const QByteArray Delete("DELETE");
const QByteArray IfMatch("If-Match");
const QByteArray IfNoneMatch("If-None-Match");
const QByteArray ContentType("Content-Type");
const QByteArray VCardType("text/vcard; charset=utf-8");
const QLatin1String VCardSuffix(".vcf");

/** The first card of @p text, parsed; none when it holds none. */
bool parseCard(const QByteArray &text, VCard *card)
{
    const QVector<VCard> cards = VCardParser::parse(text);
    if (cards.isEmpty()) {
        return false;
    }
    *card = cards.constFirst();
    return true;
}

/**
 * The cards of @p entries in @p cache, read and parsed by every core on threads that end
 * with the call; a file that cannot be read or parsed leaves an empty card.
 */
QVector<VCard> readCards(const CardDavCache &cache, const QVector<CardDavCache::Card> &entries)
{
    QVector<VCard> cards(entries.size());
    VCard *const read = cards.data();
    QThreadPool pool;
    // Each task takes every shares-th entry: with 4 shares and 10 entries, share 1 reads 1, 5 and
    // 9. No two tasks touch the same element, so they write through the plain pointer without a
    // lock. Without entries no task starts.
    const int shares = qMin(pool.maxThreadCount(), entries.size());
    for (int share = 0; share < shares; ++share) {
        pool.start([&cache, &entries, read, share, shares] {
            for (int index = share; index < entries.size(); index += shares) {
                parseCard(cache.readCard(entries.at(index)), read + index);
            }
        });
    }
    // The tasks hold references to the arguments of this function, so it must not return before
    // they end.
    pool.waitForDone();
    return cards;
}
}

CardDavAddressBook::CardDavAddressBook(const QString &account, const CardDavCache &cache, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_cache(cache)
{
}

CardDavAddressBook::~CardDavAddressBook() = default;

bool CardDavAddressBook::load()
{
    if (!m_cache.readState(&m_state)) {
        return false;
    }
    m_cache.removeAbandonedWrites();
    // Reading and parsing the files is nearly all of a start: the cores share it.
    const QVector<VCard> cards = readCards(m_cache, m_state.cards.values().toVector());
    int index = 0;
    for (auto it = m_state.cards.begin(); it != m_state.cards.end(); ++index) {
        const VCard &card = cards.at(index);
        if (card.text().isEmpty()) {
            // Fetched again by the next sync, which finds no ETag for it.
            it = m_state.cards.erase(it);
            continue;
        }
        const QString uri = uriOf(it.key());
        m_contacts.insert(it.key(), Orvel::AbstractContact::Ptr(new CardDavContact(uri, card, this)));
        m_hrefs.insert(uri, it.key());
        m_files.insert(it->file);
        ++it;
    }
    return true;
}

QUrl CardDavAddressBook::url() const
{
    return m_state.url;
}

void CardDavAddressBook::setLocation(const QUrl &url, const QString &displayName)
{
    m_state.url = url;
    m_state.displayName = displayName;
}

void CardDavAddressBook::setClient(CardDavClient *client)
{
    if (client == m_client) {
        return;
    }
    // The account replaces a connection only once it gave up on it: the answers the
    // sync under way waits for are lost with it.
    m_client = client;
    if (m_sync) {
        m_sync->cutOff();
    } else if (m_syncDue && m_client) {
        synchronize();
    }
}

QMap<QString, Orvel::AbstractContact::Ptr> CardDavAddressBook::contacts() const
{
    QMap<QString, Orvel::AbstractContact::Ptr> result;
    for (auto it = m_contacts.begin(); it != m_contacts.end(); ++it) {
        result.insert(uriOf(it.key()), it.value());
    }
    return result;
}

void CardDavAddressBook::synchronize()
{
    if (m_sync) {
        m_syncDue = true;
        return;
    }
    m_syncDue = false;
    m_sync = std::make_unique<CardDavBookSync>(this);
    // It may end at once, without a connection: then it is gone on return.
    m_sync->start();
}

bool CardDavAddressBook::isSynchronizing() const
{
    return m_sync != nullptr;
}

int CardDavAddressBook::discard()
{
    // What is still on its way belongs to no book any more.
    if (m_sync) {
        m_sync->abandon();
        m_sync.release()->deleteLater();
    }
    const QStringList hrefs = m_contacts.keys();
    m_contacts.clear();
    m_hrefs.clear();
    m_files.clear();
    m_state.cards.clear();
    m_cache.removeAll();
    for (const QString &href : hrefs) {
        Q_EMIT contactRemoved(uriOf(href));
    }
    return hrefs.size();
}

bool CardDavAddressBook::install(const CardDavCardBatch::Card &card)
{
    m_state.cards.insert(card.href, card.entry);
    const QString uri = uriOf(card.href);
    const Orvel::AbstractContact::Ptr contact(new CardDavContact(uri, card.card, this));
    const bool known = m_contacts.contains(card.href);
    m_contacts.insert(card.href, contact);
    m_hrefs.insert(uri, card.href);
    if (known) {
        Q_EMIT contactChanged(uri, contact);
    } else {
        Q_EMIT contactAdded(uri, contact);
    }
    return known;
}

bool CardDavAddressBook::remove(const QString &href)
{
    const auto card = m_state.cards.constFind(href);
    if (card != m_state.cards.constEnd()) {
        m_cache.removeCard(*card);
        m_files.remove(card->file);
        m_state.cards.erase(card);
    }
    if (m_contacts.remove(href) == 0) {
        return false;
    }
    const QString uri = uriOf(href);
    m_hrefs.remove(uri);
    Q_EMIT contactRemoved(uri);
    return true;
}

CardDavCache::Card CardDavAddressBook::entryToWrite(const QString &href)
{
    // File names are chosen here, where all of them are known; a name promised stays taken.
    CardDavCache::Card entry = m_state.cards.value(href);
    if (entry.file.isEmpty()) {
        entry.file = CardDavCache::fileNameFor(href, m_files);
        m_files.insert(entry.file);
    }
    return entry;
}

void CardDavAddressBook::syncEnded(const Changes &changes, const QString &error)
{
    m_cache.writeState(m_state);
    // The sync is still on the stack: it goes once it has returned.
    m_sync.release()->deleteLater();
    Q_EMIT synchronized(changes, error);
    // Without a connection the sync asked for waits for the next one.
    if (m_syncDue && m_client) {
        synchronize();
    }
}

QString CardDavAddressBook::uriOf(const QString &href) const
{
    return CardDavContact::uriFor(m_account, QUrl(href));
}

bool CardDavAddressBook::hasContact(const QString &uri) const
{
    return m_hrefs.contains(uri);
}

bool CardDavAddressBook::addContact(const QVariantMap &properties)
{
    // The caller may know the contact by its UID, as in the vCard source.
    QString uid = properties.value(Orvel::AbstractContact::UidProperty).toString().trimmed();
    if (uid.isEmpty()) {
        uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    QString problem;
    const QByteArray text = VCardContactMapping::createCard(properties, uid, &problem);
    if (text.isEmpty()) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote() << QStringLiteral("The new contact was not created: %1").arg(problem);
        return false;
    }
    // The card's name need not be its UID: a fresh one needs no escaping and takes no other card's place.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return put(m_state.url.path(QUrl::FullyEncoded) + name + VCardSuffix, text, IfNoneMatch, "*");
}

bool CardDavAddressBook::deleteContact(const QString &uri)
{
    const QString href = m_hrefs.value(uri);
    if (href.isEmpty() || !canSend()) {
        return false;
    }
    QUrl url = m_state.url;
    url.setPath(href, QUrl::StrictMode);
    sendEdit(Delete, url, QByteArray(), {{IfMatch, m_state.cards.value(href).etag}}, uri);
    return true;
}

bool CardDavAddressBook::writeProperty(const QString &uri, const QString &key, const QVariant &value)
{
    const QString href = m_hrefs.value(uri);
    if (href.isEmpty()) {
        return false;
    }
    // The new text is made from the cached one, and the ETag sent is that of this text. If another
    // client changed the card since, the server answers 412 and that change is not overwritten.
    const CardDavCache::Card card = m_state.cards.value(href);
    QString problem;
    const QByteArray text = VCardContactMapping::withProperty(m_cache.readCard(card), key, value, &problem);
    if (text.isEmpty()) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("\"%1\" of \"%2\" was not changed: %3").arg(key, uri, problem);
        return false;
    }
    return put(href, text, IfMatch, card.etag);
}

bool CardDavAddressBook::put(const QString &href, const QByteArray &text, const QByteArray &condition,
                             const QByteArray &value)
{
    if (!canSend()) {
        return false;
    }
    QUrl url = m_state.url;
    url.setPath(href, QUrl::StrictMode);
    sendEdit(Put, url, text, {{ContentType, VCardType}, {condition, value}}, href);
    return true;
}

bool CardDavAddressBook::canSend() const
{
    if (!m_client) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("\"%1\" of the CardDAV account \"%2\" is not connected yet; the change was not sent")
                   .arg(m_state.url.toDisplayString(), m_account);
        return false;
    }
    return true;
}

// No generation is checked here, unlike in sendForSync(): an edit is no part of a sync, so its
// answer counts even after cutOff().
void CardDavAddressBook::sendEdit(const QByteArray &method, const QUrl &url, const QByteArray &body,
                                  const CardDavClient::Headers &headers, const QString &what)
{
    // A book gone from the server is deleted at once: the answer may come after it.
    m_client->send(method, url, body, headers, [book = QPointer<CardDavAddressBook>(this), what](const CardDavResponse &response) {
        if (book) {
            book->editAnswered(response, what);
        }
    });
}

void CardDavAddressBook::editAnswered(const CardDavResponse &response, const QString &what)
{
    QString error;
    if (response.status == CardDavHttpStatus::PreconditionFailed) {
        error = QStringLiteral("The change of \"%1\" was refused: it was changed on the server meanwhile").arg(what);
    } else if (!response.isSuccess()) {
        error = QStringLiteral("The change of \"%1\" failed: %2").arg(what, failure(response));
    }
    if (!error.isEmpty()) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote() << error;
    }
    Q_EMIT changeAnswered(error);
    // Either way the server's version is what counts now.
    synchronize();
}

QString CardDavAddressBook::failure(const CardDavResponse &response)
{
    if (!response.error.isEmpty()) {
        return response.error;
    }
    if (response.status == CardDavHttpStatus::Unauthorized) {
        return QStringLiteral("the server refused the user name or password (HTTP 401) at \"%1\"")
            .arg(response.url.toDisplayString());
    }
    return QStringLiteral("\"%1\" answered HTTP %2").arg(response.url.toDisplayString()).arg(response.status);
}
