// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardheldtext.h"

#include "vcardparser.h"

#include <QCryptographicHash>

#include <cstring>

namespace
{
const char Photo[] = "PHOTO";
constexpr int PhotoSize = sizeof(Photo) - 1;

QByteArray digestOf(const char *data, int size)
{
    return QCryptographicHash::hash(QByteArray::fromRawData(data, size), QCryptographicHash::Sha1);
}

static_assert(sizeof(VCardHeldText) == 2 * sizeof(QByteArray), "a held text costs two pointers");

/**
 * Whether the line of @p text starting at @p start names the property PHOTO, with or without
 * a group, and is folded as vCard 3.0 and 4.0 fold: a vCard 2.1 quoted-printable value goes
 * on in lines of its own.
 */
bool isFoldedPhotoLine(const QByteArray &text, int start, int end)
{
    int name = start;
    int i = start;
    for (; i < end && text.at(i) != ':' && text.at(i) != ';'; ++i) {
        if (text.at(i) == '.') {
            name = i + 1;
        }
    }
    if (name + PhotoSize != i || qstrnicmp(text.constData() + name, Photo, PhotoSize) != 0) {
        return false;
    }
    const int colon = text.indexOf(':', i);
    return colon >= 0 && colon < end && !text.mid(i, colon - i).toUpper().contains("QUOTED-PRINTABLE");
}

/** The end of the physical line of @p text starting at @p start, past its line break. */
int lineEnd(const QByteArray &text, int start)
{
    const int lineFeed = text.indexOf('\n', start);
    return lineFeed < 0 ? text.size() : lineFeed + 1;
}
}

VCardHeldText::VCardHeldText(const QByteArray &cardText, bool alone)
    : m_text(cardText)
{
    if (!alone || cardText.size() < MinimumLeftOut) {
        return;
    }
    // The first line is BEGIN:VCARD; a folded line goes on in lines starting with white space.
    for (int start = lineEnd(cardText, 0); start < cardText.size();) {
        int end = lineEnd(cardText, start);
        if (!isFoldedPhotoLine(cardText, start, end)) {
            start = end;
            continue;
        }
        while (end < cardText.size() && (cardText.at(end) == ' ' || cardText.at(end) == '\t')) {
            end = lineEnd(cardText, end);
        }
        if (end - start >= MinimumLeftOut && end < cardText.size()) {
            LeftOut leftOut;
            leftOut.at = start;
            leftOut.size = end - start;
            const QByteArray digest = digestOf(cardText.constData() + start, leftOut.size);
            std::memcpy(leftOut.digest, digest.constData(), sizeof leftOut.digest);
            m_leftOut = QByteArray(reinterpret_cast<const char *>(&leftOut), sizeof leftOut);
            // Of its exact size: appending would leave room to grow in every such card.
            m_text = QByteArray(cardText.size() - leftOut.size, Qt::Uninitialized);
            std::memcpy(m_text.data(), cardText.constData(), size_t(start));
            std::memcpy(m_text.data() + start, cardText.constData() + end, size_t(cardText.size() - end));
        }
        return;
    }
}

QVector<VCardHeldText> VCardHeldText::held(const QVector<QByteArray> &cardTexts)
{
    QVector<VCardHeldText> cards;
    cards.reserve(cardTexts.size());
    for (const QByteArray &text : cardTexts) {
        cards.append(VCardHeldText(text, cardTexts.size() == 1));
    }
    return cards;
}

const QByteArray &VCardHeldText::text() const
{
    return m_text;
}

bool VCardHeldText::isWhole() const
{
    return m_leftOut.isEmpty();
}

VCardHeldText::LeftOut VCardHeldText::leftOut() const
{
    LeftOut leftOut;
    std::memcpy(&leftOut, m_leftOut.constData(), qMin(size_t(m_leftOut.size()), sizeof leftOut));
    return leftOut;
}

QByteArray VCardHeldText::whole(const QByteArray &fileData) const
{
    if (isWhole()) {
        return m_text;
    }
    const QVector<QByteArray> cards = VCardParser::cardTexts(fileData);
    for (const QByteArray &card : cards) {
        if (isWholeText(card)) {
            return card;
        }
    }
    return QByteArray();
}

bool VCardHeldText::isWholeText(const QByteArray &candidate) const
{
    const LeftOut line = leftOut();
    const int after = line.at + line.size;
    return candidate.size() == m_text.size() + line.size
        && std::memcmp(candidate.constData(), m_text.constData(), size_t(line.at)) == 0
        && std::memcmp(candidate.constData() + after, m_text.constData() + line.at, size_t(candidate.size() - after)) == 0
        && digestOf(candidate.constData() + line.at, line.size) == QByteArray::fromRawData(line.digest, sizeof line.digest);
}

bool VCardHeldText::operator==(const VCardHeldText &other) const
{
    return m_text == other.m_text && m_leftOut == other.m_leftOut;
}

bool VCardHeldText::operator!=(const VCardHeldText &other) const
{
    return !(*this == other);
}
