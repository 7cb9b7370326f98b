// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavbooksync.h"

#include "carddavdiscovery.h"
#include "carddavhttpstatus.h"
#include "carddavlogging.h"
#include "carddavxml.h"

#include <QPointer>
#include <QSet>

#include <utility>

namespace
{
// Runs one sync as a chain of callbacks: a listing removes vanished cards and queues the new or
// changed ones, then batches of those are fetched, written by a worker and installed in the book.
// proceed() is the hub that follows a listing, a batch answer or a finished write, and decides
// whether to send, read, list again or end. The book's state and contacts are touched in this
// object's own methods, while the worker gets copies. The state gates it all: Failing drains what
// is under way, and Ended drops late answers.
const QByteArray Report("REPORT");
const QByteArray Propfind("PROPFIND");
const QByteArray DepthHeader("Depth");
const QString NoConnection = QStringLiteral("no connection");
}

CardDavBookSync::CardDavBookSync(CardDavAddressBook *book)
    : QObject(book)
    , m_book(book)
{
    m_reader.onFinished(this, &CardDavBookSync::cardsRead);
}

CardDavBookSync::~CardDavBookSync() = default;

void CardDavBookSync::start()
{
    // An empty sync token is fine here: the report then lists the whole book.
    if (m_book->m_noSyncReport) {
        requestEtags();
    } else {
        requestChanges(m_book->m_state.syncToken);
    }
}

void CardDavBookSync::cutOff()
{
    // The batch being written is waited for and kept: its files are in the cache already,
    // and taking its result here leaves nothing of this sync for the worker to tell.
    takeBatch(true);
    // Ends at once instead of through proceed(), which would wait for m_inFlight to reach zero
    // although the answers under way went with the connection.
    end(NoConnection);
}

void CardDavBookSync::abandon()
{
    // Set first, so that an answer still arriving is dropped by the check in send(). The book is
    // not told, unlike in end().
    m_state = State::Ended;
    m_toFetch.clear();
    m_answers.clear();
    // The batch being written goes into the folder that the book removes next.
    takeBatch(false);
}

bool CardDavBookSync::send(const QByteArray &method, const QByteArray &body, const QByteArray &depth,
                           const CardDavClient::Callback &done)
{
    CardDavClient *const client = m_book->m_client;
    if (!client) {
        return false;
    }
    // A connection given up on may still answer after its sync ended, and the book and
    // its sync may be gone by then: such answers are dropped.
    client->send(method, m_book->m_state.url, body, {{DepthHeader, depth}},
                 [sync = QPointer<CardDavBookSync>(this), done](const CardDavResponse &response) {
                     if (sync && sync->m_state != State::Ended) {
                         done(response);
                     }
                 });
    return true;
}

void CardDavBookSync::requestChanges(const QString &token)
{
    m_state = State::Listing;
    if (!send(Report, CardDavXml::syncCollection(token), "0",
              [this, token](const CardDavResponse &response) { changesArrived(response, token); })) {
        end(NoConnection);
    }
}

void CardDavBookSync::changesArrived(const CardDavResponse &response, const QString &token)
{
    const QUrl book = m_book->m_state.url;
    const bool refused = response.status == CardDavHttpStatus::Forbidden || response.status == CardDavHttpStatus::Conflict;
    // The refusal counts as a lost token only when the body says so; another 403 or 409 falls
    // through to the ETag listing below.
    if (refused && CardDavXml::isInvalidSyncToken(response.body)) {
        // An empty token cannot be replaced by a simpler one, so a second refusal ends the sync
        // instead of asking in a loop.
        if (token.isEmpty()) {
            end(CardDavAddressBook::failure(response));
            return;
        }
        qCInfo(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("The server no longer knows the sync token of \"%1\"; listing it whole").arg(book.toDisplayString());
        requestChanges(QString());
        return;
    }
    const CardDavXml::MultiStatus answer = CardDavXml::parse(response.body);
    if (response.status == CardDavHttpStatus::MultiStatus && !answer.valid) {
        end(CardDavXml::unreadable(response.url, answer));
        return;
    }
    if (response.status != CardDavHttpStatus::MultiStatus) {
        // No answer or a refused login says nothing about which reports the server has, so neither
        // may switch the book to ETag listings.
        if (response.status == CardDavHttpStatus::NoAnswer || response.status == CardDavHttpStatus::Unauthorized) {
            end(CardDavAddressBook::failure(response));
            return;
        }
        // A server without the report: compare every ETag instead, from now on.
        m_book->m_noSyncReport = true;
        requestEtags();
        return;
    }
    QSet<QString> listed;
    for (const CardDavXml::Resource &resource : answer.resources) {
        const QUrl url = book.resolved(QUrl(resource.href));
        if (CardDavDiscovery::asCollection(url) == book) {
            // The server reports truncation as a 507 on the book's own href. The flag is or-ed so
            // that another entry for the book cannot clear it.
            m_truncated |= resource.status == CardDavHttpStatus::InsufficientStorage;
            continue;
        }
        const QString key = CardDavCardBatch::keyOf(book, resource.href);
        if (key.isEmpty()) {
            continue;
        }
        listed.insert(key);
        const auto &cards = m_book->m_state.cards;
        if (resource.status == CardDavHttpStatus::NotFound) {
            // With "a1" cached, a listed "a1" is skipped and "a2" is fetched. A card listed
            // without an ETag is fetched each time, since nothing shows it unchanged.
            remove(key);
        } else if (!cards.contains(key) || cards.value(key).etag != resource.etag || resource.etag.isEmpty()) {
            m_toFetch.append(key);
        }
    }
    // Neither an answer to a token, which names just the changes, nor a truncated listing proves
    // that an unnamed card is gone.
    if (token.isEmpty() && !m_truncated) {
        // A listing from the start names every card: the others are gone.
        const QStringList cached = m_book->m_state.cards.keys();
        for (const QString &key : cached) {
            if (!listed.contains(key)) {
                remove(key);
            }
        }
    }
    // Held back from the book until the cards of this listing are written; stored earlier, a
    // failed fetch would lose those changes for the next sync.
    m_newToken = answer.syncToken;
    m_state = State::Fetching;
    proceed();
}

void CardDavBookSync::requestEtags()
{
    m_state = State::Listing;
    // Depth 1 brings the members of the book along with the book itself, which etagsArrived()
    // skips.
    if (!send(Propfind, CardDavXml::etagPropfind(), "1", [this](const CardDavResponse &response) { etagsArrived(response); })) {
        end(NoConnection);
    }
}

void CardDavBookSync::etagsArrived(const CardDavResponse &response)
{
    const QUrl book = m_book->m_state.url;
    const CardDavXml::MultiStatus answer = CardDavXml::parse(response.body);
    if (response.status != CardDavHttpStatus::MultiStatus || !answer.valid) {
        end(response.status == CardDavHttpStatus::MultiStatus ? CardDavXml::unreadable(response.url, answer)
                                                               : CardDavAddressBook::failure(response));
        return;
    }
    QSet<QString> listed;
    for (const CardDavXml::Resource &resource : answer.resources) {
        if (resource.addressBook || CardDavDiscovery::asCollection(book.resolved(QUrl(resource.href))) == book) {
            continue;
        }
        const QString key = CardDavCardBatch::keyOf(book, resource.href);
        if (key.isEmpty()) {
            continue;
        }
        listed.insert(key);
        // An uncached key yields a default entry, whose empty ETag differs from the listed one, so
        // new cards are queued without a separate lookup.
        if (m_book->m_state.cards.value(key).etag != resource.etag || resource.etag.isEmpty()) {
            m_toFetch.append(key);
        }
    }
    // A copy of the keys, because remove() changes the map while the loop runs.
    const QStringList cached = m_book->m_state.cards.keys();
    for (const QString &key : cached) {
        if (!listed.contains(key)) {
            remove(key);
        }
    }
    // This listing gives no sync token. After success the empty one is stored, so a later sync
    // that uses the report starts from a full listing.
    m_newToken.clear();
    m_state = State::Fetching;
    proceed();
}

void CardDavBookSync::proceed()
{
    // A sync ended by a slot of the signals that the book sent for its cards goes no further.
    if (m_state == State::Ended) {
        return;
    }
    // With 250 cards to fetch, two batches of 100 leave at once, and the last 50 follow when the
    // first answer arrives, even while that answer is still being written.
    while (m_state == State::Fetching && m_inFlight < CardDavAddressBook::MaxInFlight && !m_toFetch.isEmpty()) {
        const QStringList batch = m_toFetch.mid(0, CardDavAddressBook::BatchSize);
        if (!send(Report, CardDavXml::multiget(batch), "0",
                  [this, batch](const CardDavResponse &response) { cardsArrived(response, batch); })) {
            fail(NoConnection);
            break;
        }
        // Cut from the queue after sending, as the batch is known to be on its way only then.
        m_toFetch.erase(m_toFetch.begin(), m_toFetch.begin() + batch.size());
        ++m_inFlight;
    }
    if (m_state == State::Fetching) {
        readNext();
    }
    // Any work still under way calls proceed() again when it is done. Queued answers hold the sync
    // open only while fetching; a failing sync discards them.
    if (m_inFlight > 0 || m_reading || (m_state == State::Fetching && !m_answers.isEmpty())) {
        return;
    }
    if (m_state == State::Failing) {
        m_answers.clear();
        end(m_error);
    } else if (m_truncated) {
        // The server sent part of the changes; the token it gave leads to the rest, unless
        // it never comes to an end: then the whole listing tells what changed.
        m_truncated = false;
        // The cards of this round are installed by now, so if a later round fails, the next sync
        // can go on from this token rather than from the first one.
        m_book->m_state.syncToken = m_newToken;
        // Counted before comparing: truncated answers 1 to 19 each lead to another report, and the
        // 20th leads to the ETag listing.
        if (++m_syncRounds < CardDavAddressBook::MaxSyncRounds) {
            requestChanges(m_newToken);
        } else {
            qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
                << QStringLiteral("\"%1\" still truncated its changes after %2 answers; listing it whole")
                       .arg(m_book->m_state.url.toDisplayString())
                       .arg(CardDavAddressBook::MaxSyncRounds);
            requestEtags();
        }
    } else {
        end(QString());
    }
}

void CardDavBookSync::cardsArrived(const CardDavResponse &response, const QStringList &asked)
{
    // Counted down in Failing too, or proceed() would wait forever for the batches under way.
    --m_inFlight;
    if (m_state == State::Fetching) {
        m_answers.enqueue({response, asked});
    }
    proceed();
}

void CardDavBookSync::readNext()
{
    if (m_reading || m_answers.isEmpty()) {
        return;
    }
    const Answer answer = m_answers.dequeue();
    QHash<QString, CardDavCache::Card> asked;
    for (const QString &key : answer.asked) {
        // File names are settled here, before the worker starts, because entryToWrite() works on
        // the book's own state.
        asked.insert(key, m_book->entryToWrite(key));
    }
    // Also serves as the busy flag that keeps a second answer from being read until takeBatch()
    // clears it.
    m_reading = answer.response;
    // Everything is captured by value, so the worker does not reach into the book while edits
    // change it.
    m_reader.run([response = answer.response, book = m_book->m_state.url, asked, cache = m_book->m_cache] {
        return CardDavCardBatch::read(response, book, asked, cache);
    });
}

void CardDavBookSync::cardsRead()
{
    takeBatch(true);
    proceed();
}

void CardDavBookSync::takeBatch(bool keep)
{
    if (!m_reading) {
        return;
    }
    const CardDavCardBatch batch = m_reader.takeResult();
    // Cleared before apply(), whose changes the book announces: a slot that cuts the sync off then
    // finds no batch to take a second time.
    const CardDavResponse response = *std::exchange(m_reading, std::nullopt);
    if (keep) {
        apply(batch, response);
    }
}

void CardDavBookSync::apply(const CardDavCardBatch &batch, const CardDavResponse &response)
{
    if (!batch.valid) {
        // A batch without an error text of its own is explained by the status of its answer.
        fail(batch.error.isEmpty() ? CardDavAddressBook::failure(response) : batch.error);
        return;
    }
    for (const QString &key : batch.gone) {
        remove(key);
    }
    for (const CardDavCardBatch::Card &card : batch.written) {
        // install() returns true for a card the book already had, which decides between changed
        // and added.
        if (m_book->install(card)) {
            ++m_changes.changed;
        } else {
            ++m_changes.added;
        }
    }
}

void CardDavBookSync::remove(const QString &key)
{
    // A key for which no contact was announced removed leaves the count as it is.
    if (m_book->remove(key)) {
        ++m_changes.removed;
    }
}

void CardDavBookSync::fail(const QString &error)
{
    // Only marks the failure. The caller must go on to proceed() or end(), which report it once
    // nothing is under way.
    m_error = error;
    m_state = State::Failing;
}

void CardDavBookSync::end(const QString &error)
{
    // Without success the old token stays, so that the next sync asks for the same changes again.
    if (error.isEmpty()) {
        m_book->m_state.syncToken = m_newToken;
    }
    m_state = State::Ended;
    m_toFetch.clear();
    // The changes made before a failure are passed along with the error, since those cards are
    // already in the book.
    m_book->syncEnded(m_changes, error);
}
