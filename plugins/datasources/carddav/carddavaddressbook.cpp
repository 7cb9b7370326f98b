#include "carddavaddressbook.h"

#include "carddavclient.h"
#include "carddavcontact.h"
#include "carddavdiscovery.h"
#include "carddavlogging.h"
#include "carddavxml.h"
#include "format/vcardparser.h"
#include "vcardcontactmapping.h"

#include <QThreadPool>
#include <QUuid>

namespace
{
const QByteArray Report("REPORT");
const QByteArray Propfind("PROPFIND");
const QByteArray Put("PUT");
const QByteArray Delete("DELETE");
const QByteArray DepthHeader("Depth");
const QByteArray IfMatch("If-Match");
const QByteArray IfNoneMatch("If-None-Match");
const QByteArray ContentType("Content-Type");
const QByteArray VCardType("text/vcard; charset=utf-8");
const QLatin1String VCardSuffix(".vcf");
constexpr int MultiStatus = 207;
constexpr int PreconditionFailed = 412;
constexpr int NotFound = 404;
const QString NoConnection = QStringLiteral("no connection");
constexpr int InsufficientStorage = 507; // a truncated sync-collection answer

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
    const int shares = qMin(pool.maxThreadCount(), entries.size());
    for (int share = 0; share < shares; ++share) {
        pool.start([&cache, &entries, read, share, shares] {
            for (int index = share; index < entries.size(); index += shares) {
                parseCard(cache.readCard(entries.at(index)), read + index);
            }
        });
    }
    pool.waitForDone();
    return cards;
}
}

CardDavAddressBook::CardDavAddressBook(const QString &account, const CardDavCache &cache, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_cache(cache)
{
    m_reader.onFinished(this, &CardDavAddressBook::cardsRead);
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
    if (m_running) {
        cutOff();
    } else if (m_again && m_client) {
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
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    m_again = false;
    m_changes = {};
    m_toFetch.clear();
    m_truncated = false;
    m_syncRounds = 0;
    m_error.clear();
    if (m_noSyncReport) {
        requestEtags();
    } else {
        requestChanges(m_state.syncToken);
    }
}

bool CardDavAddressBook::isSynchronizing() const
{
    return m_running;
}

int CardDavAddressBook::discard()
{
    const QStringList hrefs = m_contacts.keys();
    m_contacts.clear();
    m_hrefs.clear();
    m_files.clear();
    m_state.cards.clear();
    // What is still on its way belongs to no book any more.
    m_discarded = true;
    m_toFetch.clear();
    m_answers.clear();
    // The batch being written goes into the folder removed here.
    m_reader.waitForFinished();
    m_cache.removeAll();
    for (const QString &href : hrefs) {
        Q_EMIT contactRemoved(uriOf(href));
    }
    return hrefs.size();
}

bool CardDavAddressBook::sendForSync(const QByteArray &method, const QByteArray &body, const QByteArray &depth,
                                     const CardDavClient::Callback &done)
{
    if (!m_client) {
        return false;
    }
    // A connection given up on may still answer, after its sync was cut off, and a
    // discarded book may be gone by then: such answers are dropped.
    m_client->send(method, m_state.url, body, {{DepthHeader, depth}},
                   [book = QPointer<CardDavAddressBook>(this), generation = m_generation, done](const CardDavResponse &response) {
                       if (book && book->m_generation == generation) {
                           done(response);
                       }
                   });
    return true;
}

void CardDavAddressBook::requestChanges(const QString &token)
{
    if (!sendForSync(Report, CardDavXml::syncCollection(token), "0",
                     [this, token](const CardDavResponse &response) { changesArrived(response, token); })) {
        finish(NoConnection);
    }
}

void CardDavAddressBook::changesArrived(const CardDavResponse &response, const QString &token)
{
    if ((response.status == 403 || response.status == 409) && CardDavXml::isInvalidSyncToken(response.body)) {
        if (token.isEmpty()) {
            finish(failure(response));
            return;
        }
        qCInfo(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("The server no longer knows the sync token of \"%1\"; listing it whole")
                   .arg(m_state.url.toDisplayString());
        requestChanges(QString());
        return;
    }
    const CardDavXml::MultiStatus answer = CardDavXml::parse(response.body);
    if (response.status == MultiStatus && !answer.valid) {
        finish(CardDavXml::unreadable(response.url, answer));
        return;
    }
    if (response.status != MultiStatus) {
        if (response.status == 0 || response.status == 401) {
            finish(failure(response));
            return;
        }
        // A server without the report: compare every ETag instead, from now on.
        m_noSyncReport = true;
        requestEtags();
        return;
    }
    QSet<QString> listed;
    for (const CardDavXml::Resource &resource : answer.resources) {
        const QUrl url = m_state.url.resolved(QUrl(resource.href));
        if (CardDavDiscovery::asCollection(url) == m_state.url) {
            m_truncated |= resource.status == InsufficientStorage;
            continue;
        }
        const QString key = CardDavCardBatch::keyOf(m_state.url, resource.href);
        if (key.isEmpty()) {
            continue;
        }
        listed.insert(key);
        if (resource.status == NotFound) {
            remove(key);
        } else if (!m_state.cards.contains(key) || m_state.cards.value(key).etag != resource.etag || resource.etag.isEmpty()) {
            m_toFetch.append(key);
        }
    }
    if (token.isEmpty() && !m_truncated) {
        // A listing from the start names every card: the others are gone.
        const QStringList cached = m_state.cards.keys();
        for (const QString &key : cached) {
            if (!listed.contains(key)) {
                remove(key);
            }
        }
    }
    m_newToken = answer.syncToken;
    proceed();
}

void CardDavAddressBook::requestEtags()
{
    if (!sendForSync(Propfind, CardDavXml::etagPropfind(), "1",
                     [this](const CardDavResponse &response) { etagsArrived(response); })) {
        finish(NoConnection);
    }
}

void CardDavAddressBook::etagsArrived(const CardDavResponse &response)
{
    const CardDavXml::MultiStatus answer = CardDavXml::parse(response.body);
    if (response.status != MultiStatus || !answer.valid) {
        finish(response.status == MultiStatus ? CardDavXml::unreadable(response.url, answer) : failure(response));
        return;
    }
    QSet<QString> listed;
    for (const CardDavXml::Resource &resource : answer.resources) {
        if (resource.addressBook || CardDavDiscovery::asCollection(m_state.url.resolved(QUrl(resource.href))) == m_state.url) {
            continue;
        }
        const QString key = CardDavCardBatch::keyOf(m_state.url, resource.href);
        if (key.isEmpty()) {
            continue;
        }
        listed.insert(key);
        if (m_state.cards.value(key).etag != resource.etag || resource.etag.isEmpty()) {
            m_toFetch.append(key);
        }
    }
    const QStringList cached = m_state.cards.keys();
    for (const QString &key : cached) {
        if (!listed.contains(key)) {
            remove(key);
        }
    }
    m_newToken.clear();
    proceed();
}

void CardDavAddressBook::proceed()
{
    while (m_error.isEmpty() && m_inFlight < MaxInFlight && !m_toFetch.isEmpty()) {
        const QStringList batch = m_toFetch.mid(0, BatchSize);
        if (!sendForSync(Report, CardDavXml::multiget(batch), "0",
                         [this, batch](const CardDavResponse &response) { cardsArrived(response, batch); })) {
            m_error = NoConnection;
            break;
        }
        m_toFetch.erase(m_toFetch.begin(), m_toFetch.begin() + batch.size());
        ++m_inFlight;
    }
    if (m_error.isEmpty()) {
        readNext();
    }
    if (m_inFlight > 0 || m_readingAnswer || (m_error.isEmpty() && !m_answers.isEmpty())) {
        return;
    }
    if (!m_error.isEmpty()) {
        m_answers.clear();
        finish(m_error);
    } else if (m_truncated) {
        // The server sent part of the changes; the token it gave leads to the rest, unless
        // it never comes to an end: then the whole listing tells what changed.
        m_truncated = false;
        m_state.syncToken = m_newToken;
        if (++m_syncRounds < MaxSyncRounds) {
            requestChanges(m_newToken);
        } else {
            qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
                << QStringLiteral("\"%1\" still truncated its changes after %2 answers; listing it whole")
                       .arg(m_state.url.toDisplayString())
                       .arg(MaxSyncRounds);
            requestEtags();
        }
    } else {
        finish(QString());
    }
}

void CardDavAddressBook::cardsArrived(const CardDavResponse &response, const QStringList &asked)
{
    --m_inFlight;
    if (m_error.isEmpty() && !m_discarded) {
        m_answers.enqueue({response, asked});
    }
    proceed();
}

void CardDavAddressBook::readNext()
{
    if (m_readingAnswer || m_answers.isEmpty()) {
        return;
    }
    const Answer answer = m_answers.dequeue();
    // File names are chosen here, where all of them are known; a name promised stays taken.
    QHash<QString, CardDavCache::Card> asked;
    for (const QString &key : answer.asked) {
        CardDavCache::Card entry = m_state.cards.value(key);
        if (entry.file.isEmpty()) {
            entry.file = CardDavCache::fileNameFor(key, m_files);
            m_files.insert(entry.file);
        }
        asked.insert(key, entry);
    }
    m_reading = answer.response;
    m_readingAnswer = true;
    m_reader.run([response = answer.response, book = m_state.url, asked, cache = m_cache] {
        return CardDavCardBatch::read(response, book, asked, cache);
    });
}

void CardDavAddressBook::cardsRead()
{
    const CardDavCardBatch batch = m_reader.takeResult();
    m_readingAnswer = false;
    if (m_discarded) {
        return;
    }
    apply(batch);
    proceed();
}

void CardDavAddressBook::apply(const CardDavCardBatch &batch)
{
    if (!batch.valid) {
        m_error = batch.error.isEmpty() ? failure(m_reading) : batch.error;
    } else {
        for (const QString &key : batch.gone) {
            remove(key);
        }
        for (const CardDavCardBatch::Card &card : batch.written) {
            install(card);
        }
    }
    m_reading = {};
}

void CardDavAddressBook::cutOff()
{
    // A new generation drops the answers still on their way. The batch being written is
    // waited for and kept instead: its files are in the cache already, and taking its
    // result here leaves nothing of this sync for the worker to tell a later one.
    ++m_generation;
    m_inFlight = 0;
    m_answers.clear();
    m_truncated = false;
    if (m_readingAnswer) {
        m_readingAnswer = false;
        const CardDavCardBatch batch = m_reader.takeResult();
        if (!m_discarded) {
            apply(batch);
        }
    }
    finish(NoConnection);
}

void CardDavAddressBook::install(const CardDavCardBatch::Card &card)
{
    m_state.cards.insert(card.href, card.entry);
    const QString uri = uriOf(card.href);
    const Orvel::AbstractContact::Ptr contact(new CardDavContact(uri, card.card, this));
    const bool known = m_contacts.contains(card.href);
    m_contacts.insert(card.href, contact);
    m_hrefs.insert(uri, card.href);
    if (known) {
        ++m_changes.changed;
        Q_EMIT contactChanged(uri, contact);
    } else {
        ++m_changes.added;
        Q_EMIT contactAdded(uri, contact);
    }
}

void CardDavAddressBook::remove(const QString &href)
{
    const auto card = m_state.cards.constFind(href);
    if (card != m_state.cards.constEnd()) {
        m_cache.removeCard(*card);
        m_files.remove(card->file);
        m_state.cards.erase(card);
    }
    if (m_contacts.remove(href) > 0) {
        const QString uri = uriOf(href);
        m_hrefs.remove(uri);
        ++m_changes.removed;
        Q_EMIT contactRemoved(uri);
    }
}

void CardDavAddressBook::finish(const QString &error)
{
    // Without success the old token stays, so that the next sync asks for the same changes again.
    if (error.isEmpty()) {
        m_state.syncToken = m_newToken;
    }
    m_cache.writeState(m_state);
    m_running = false;
    m_toFetch.clear();
    Q_EMIT synchronized(m_changes, error);
    // Without a connection the sync asked for waits for the next one.
    if (m_again && m_client) {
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
    if (response.status == PreconditionFailed) {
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
    if (response.status == 401) {
        return QStringLiteral("the server refused the user name or password (HTTP 401) at \"%1\"")
            .arg(response.url.toDisplayString());
    }
    return QStringLiteral("\"%1\" answered HTTP %2").arg(response.url.toDisplayString()).arg(response.status);
}
