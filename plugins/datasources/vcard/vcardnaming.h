// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDNAMING_H
#define VCARDNAMING_H

#include <QByteArray>
#include <QString>
#include <QVector>

/**
 * Which card has which URI (see VCardUri for the forms), decided per collection: the
 * folder that holds the files. The rules keep a card's URI across everything that leaves
 * the card itself alone.
 *
 * 1. A card with a UID is named by its collection and its UID. Renaming its file, moving
 *    it to another file of the collection, a fresh sync into new file names, and changes
 *    of other cards keep its URI; a different card saved under an old file name has
 *    another UID and so another URI. When several cards of one collection carry the same
 *    UID, the first in collection order (files by path, then cards by position) is named
 *    by it and the others as cards without UID, so that none is lost.
 * 2. A card without UID alone in its file is named by its file: its identity follows the
 *    file, to a new file name as to another card saved under this one.
 * 3. A card without UID among others in a file is named by its collection and its
 *    content UID: "urn:sha1:" and the SHA-1 of its text without line breaks and folding.
 *    Deleting or changing other cards keeps it; so does an edit through this source,
 *    which first writes the content UID into the card, so that rule 1 names it the same.
 *    An edit by another program gives it a new URI. Equal cards are told apart by their
 *    collection order: the second takes "-2" after the content UID, the third "-3", and
 *    so on, skipping UIDs that cards carry; deleting one of equal cards thus removes the
 *    URI of the last.
 *
 * URIs name a collection relative to its configured folder, so moving that folder (to
 * another place, machine or user) keeps every URI; renaming a collection, or the
 * configured folder itself, changes the URIs in it.
 */
class VCardNaming
{
public:
    VCardNaming() = delete;

    /** One card of a collection. */
    struct Card {
        QString file;      ///< canonical path of its file
        int position = 0;  ///< in its file
        bool alone = false; ///< the only card of its file
        QString uid;       ///< empty when it has none
        QByteArray text;
    };
    /** The URI of one card. */
    struct Name {
        QString uri;
        QString contentUid; ///< under rule 3, the UID the card is named by; else empty
    };

    /**
     * The names of @p cards, every card of one collection, in their order, for the collection
     * part @p collection of their URIs (VCardUri::collection()). Linear in their number.
     */
    static QVector<Name> name(const QString &collection, const QVector<Card> &cards);

    /** Whether @p uid has the form of a content UID (rule 3), which naming skips when a card carries it. */
    static bool isContentUid(const QString &uid);

    /** The UID of the card of text @p cardText, as VCard::uid() gives it; empty when it has none. */
    static QString uid(const QByteArray &cardText);

    /**
     * The text @p cardText of a card as an edit must start from to keep the card's URI: when
     * rule 3 names it (by @p contentUid) and it has no UID, with @p contentUid written in as
     * its UID (VCardWriter::withUid()); else the text as it is. Empty when the UID cannot be
     * written.
     */
    static QByteArray textToEdit(const QByteArray &cardText, const QString &contentUid);
};

#endif
