// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardmemory.h"

namespace
{
// Estimates the memory of vCards from their text bytes plus a fixed amount per card.
// VCardReading::read() uses it twice on a file: by countCards() before splitting, then by the
// texts as held.
constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
const char BeginCard[] = "BEGIN:VCARD";
constexpr int BeginCardSize = sizeof(BeginCard) - 1;

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}
}

qint64 VCardMemory::cost(qint64 textBytes, qint64 cards)
{
    return textBytes + cards * PerCard;
}

qint64 VCardMemory::cost(const QVector<VCardHeldText> &cards)
{
    qint64 textBytes = 0;
    for (const VCardHeldText &card : cards) {
        textBytes += card.text().size();
    }
    return cost(textBytes, cards.size());
}

int VCardMemory::countCards(const QByteArray &data)
{
    const char *const begin = data.constData();
    const int size = data.size();
    int cards = 0;
    for (int i = 0; i + BeginCardSize <= size; ++i) {
        // A match counts only at the start of the data or right after a line break, not in the
        // middle of a line.
        if ((i == 0 || isLineBreak(begin[i - 1])) && (begin[i] == 'B' || begin[i] == 'b')
            && qstrnicmp(begin + i, BeginCard, BeginCardSize) == 0) {
            ++cards;
            i += BeginCardSize - 1;
        }
    }
    return cards;
}

QString VCardMemory::describe(qint64 bytes)
{
    if (bytes < MiB) {
        // Rounding up makes one byte short of a MiB read "1024 KiB".
        return QStringLiteral("%1 KiB").arg((bytes + KiB - 1) / KiB);
    }
    return QStringLiteral("%1 MiB").arg((bytes + MiB - 1) / MiB);
}
