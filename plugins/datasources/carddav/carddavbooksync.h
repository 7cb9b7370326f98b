// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVBOOKSYNC_H
#define CARDDAVBOOKSYNC_H

#include "carddavaddressbook.h"
#include "carddavcardbatch.h"
#include "carddavclient.h"
#include "ownedworker.h"

#include <QObject>
#include <QQueue>
#include <QStringList>

#include <optional>

/**
 * One synchronisation of an address book with its server, from the first listing to the
 * last card written; the book's own helper.
 *
 * The sync works on the cached state of its book, which it changes as the answers come,
 * and tells the book when it has ended. Once it has ended it takes no more answers: those
 * that its requests still bring, over a connection given up on, are dropped.
 */
class CardDavBookSync : public QObject
{
    Q_OBJECT
public:
    enum class State {
        /** A listing of the changes or of every ETag is on its way. */
        Listing,
        /** Batches of cards are on their way, waiting to be written, or being written. */
        Fetching,
        /** The sync failed; the batches under way are waited for, and their cards dropped. */
        Failing,
        /** The book was told, or was not to be: nothing more is taken. */
        Ended,
    };

    /** A sync of @p book, its parent; start() sends its first request. */
    explicit CardDavBookSync(CardDavAddressBook *book);
    ~CardDavBookSync() override;

    /** Asks for the changes since the book's sync token, or for every ETag when the server has no report of changes. */
    void start();
    /** Ends the sync, whose connection went with the answers under way: the batch being written is kept. */
    void cutOff();
    /** Ends the sync without telling the book, whose cards went: the batch being written is waited for and dropped. */
    void abandon();

private:
    /** Sends a request of the sync to the book; false without a connection. */
    bool send(const QByteArray &method, const QByteArray &body, const QByteArray &depth, const CardDavClient::Callback &done);
    void requestChanges(const QString &token);
    void changesArrived(const CardDavResponse &response, const QString &token);
    void requestEtags();
    void etagsArrived(const CardDavResponse &response);
    /** Sends the next batches, reads the next answer, or ends the sync, as far as each is due. */
    void proceed();
    void cardsArrived(const CardDavResponse &response, const QStringList &asked);
    void readNext();
    void cardsRead();
    /** Takes the result of the batch being written into the book, or drops it unless @p keep. */
    void takeBatch(bool keep);
    void apply(const CardDavCardBatch &batch, const CardDavResponse &response);
    void remove(const QString &key);
    /** Fails the sync with @p error once the batches under way are back. */
    void fail(const QString &error);
    void end(const QString &error);

    CardDavAddressBook *const m_book;
    State m_state = State::Listing;
    /** Whether the listing was truncated: its token leads to more changes. */
    bool m_truncated = false;
    int m_syncRounds = 0;
    QString m_newToken;
    QStringList m_toFetch;
    CardDavAddressBook::Changes m_changes;
    QString m_error; ///< why the sync fails, once the requests under way are back

    // Answers of card batches, read one after another.
    struct Answer {
        CardDavResponse response;
        QStringList asked;
    };
    int m_inFlight = 0; ///< batches asked for and not answered yet
    QQueue<Answer> m_answers;
    /** The answer being written, until its result is applied, which is after the worker has stopped. */
    std::optional<CardDavResponse> m_reading;
    OwnedWorker<CardDavCardBatch> m_reader;
};

#endif
