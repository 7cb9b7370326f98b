// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDMEMORY_H
#define VCARDMEMORY_H

#include "vcardheldtext.h"

#include <QByteArray>
#include <QString>
#include <QVector>

/**
 * What the cards of the vCard source are counted to take in memory, and the most they may
 * take together. A card counts as its text as held (VCardHeldText: a photo that stays in
 * the file is not counted) and a fixed amount for its URI, its entries in the index and its
 * contact object, so that a file of many tiny cards is counted for what it costs, not for
 * its size.
 */
class VCardMemory
{
public:
    VCardMemory() = delete;

    /** 1 GiB: the most the cards of all folders may take; 100,000 cards of 0.8 KB and a photo in every tenth count 0.44 GiB. */
    static constexpr qint64 DefaultLimit = qint64(1) << 30;
    /** What a card takes beside its text; measured at 0.6 KB for a card alone, 1 KB with its file in a vdir. */
    static constexpr qint64 PerCard = 1024;

    /** What @p cards cards of @p textBytes bytes together are counted to take. */
    static qint64 cost(qint64 textBytes, qint64 cards);
    /** What the cards held as @p cards are counted to take. */
    static qint64 cost(const QVector<VCardHeldText> &cards);
    /**
     * The number of cards @p data holds, counted without splitting it: the lines that are
     * BEGIN:VCARD, in any case. Never fewer than the parser finds.
     */
    static int countCards(const QByteArray &data);
    /** @p bytes in whole MiB, rounded up, "12 MiB"; below 1 MiB in KiB. */
    static QString describe(qint64 bytes);
};

#endif
