// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVCARDBATCH_H
#define CARDDAVCARDBATCH_H

#include "carddavcache.h"
#include "vcard.h"

#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QVector>

struct CardDavResponse;

/**
 * The cards of one addressbook-multiget answer, parsed and written to the cache.
 *
 * Reading the answer, parsing its cards and writing their files is the costly part of a
 * sync; read() does it all without touching the address book, so that it can run on a
 * worker thread while the next answer is on its way.
 */
class CardDavCardBatch
{
public:
    struct Card {
        QString href;            ///< the key of the card in its book
        CardDavCache::Card entry; ///< its file and ETag, as now written
        VCard card;
    };

    /**
     * Reads @p response to a multiget of the book at @p book and writes the cards it holds
     * into @p cache. Only the cards of @p asked (by key, with their cache entries, each
     * naming its file) are taken; a card that held characters XML forbids is left out with
     * a warning.
     */
    static CardDavCardBatch read(const CardDavResponse &response, const QUrl &book,
                                 const QHash<QString, CardDavCache::Card> &asked, const CardDavCache &cache);

    /** The key of a card href of the server: its path, when it lies inside @p book; empty with a warning otherwise. */
    static QString keyOf(const QUrl &book, const QString &href);

    bool valid = false;    ///< whether the answer was a sound multistatus
    QString error;         ///< why a 207 answer was unusable; empty for another status
    QVector<Card> written; ///< in the order of the answer
    QStringList gone;      ///< keys the server no longer has
};

#endif
