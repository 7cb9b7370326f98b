// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDHELDTEXT_H
#define VCARDHELDTEXT_H

#include <QByteArray>
#include <QVector>

/**
 * The text of a card as the vCard source holds it: a card alone in its file leaves out its
 * inline PHOTO line, which would take most of the memory of a card with a photo and is
 * read only when a picture or the whole card is asked for. What is held answers every other
 * property as the whole text does; the whole text comes back from the card's file, as long
 * as the file still holds that card (whole()).
 */
class VCardHeldText
{
public:
    /** A PHOTO line of fewer bytes stays: it would cost more to read back than to hold. */
    static constexpr int MinimumLeftOut = 512;

    VCardHeldText() = default;
    /** @p cardText, one card of its file; its inline PHOTO line left out when it is @p alone in the file. */
    VCardHeldText(const QByteArray &cardText, bool alone);
    /** The cards of texts @p cardTexts, every card of one file, as they are held. */
    static QVector<VCardHeldText> held(const QVector<QByteArray> &cardTexts);

    /** The text held: the whole text unless a line is left out. */
    const QByteArray &text() const;
    /** Whether the whole text is held. */
    bool isWhole() const;
    /**
     * The whole text: the one held, or the card of @p fileData (the contents of the card's
     * file) it was taken from; empty when @p fileData no longer holds that card.
     */
    QByteArray whole(const QByteArray &fileData) const;

    /** Whether both hold the same card, the line left out included. */
    bool operator==(const VCardHeldText &other) const;
    bool operator!=(const VCardHeldText &other) const;

private:
    /** What tells the line left out apart from any other line: where it was, its size and its digest. */
    struct LeftOut {
        int at = 0;
        int size = 0;
        char digest[20] = {};
    };

    /** The line left out; none when the text is whole. */
    LeftOut leftOut() const;
    /** Whether @p candidate is the whole text this was taken from. */
    bool isWholeText(const QByteArray &candidate) const;

    QByteArray m_text;
    // A LeftOut's bytes, empty when the text is whole: one pointer for the cards that have no photo.
    QByteArray m_leftOut;
};

#endif
