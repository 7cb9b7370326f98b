// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardnaming.h"

#include "vcarduri.h"

#include "vcard.h"
#include "vcardparser.h"
#include "vcardsyntax.h"
#include "vcardwriter.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>

namespace
{
// Gives every card of a collection its URI in two passes. The first finds one owner for each UID;
// the second names the cards left over, by file when alone in it, else by a hash of their text.
// The second needs the complete table of owners, because a generated UID must not equal one that a
// card carries. textToEdit() later writes such a generated UID into the card.
const QLatin1String ContentUidPrefix("urn:sha1:");
const QLatin1Char OrdinalSeparator('-');

QString contentUidOf(const QByteArray &text)
{
    // The same card written with other line breaks or folded elsewhere is the same card.
    QByteArray unfolded;
    unfolded.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\r') {
            continue;
        }
        // A line feed before a space or tab is a fold, and both go: "AB\r\n C" hashes like "ABC".
        // Other line feeds stay in the hash.
        if (c == '\n' && i + 1 < text.size() && (text.at(i + 1) == ' ' || text.at(i + 1) == '\t')) {
            ++i;
            continue;
        }
        unfolded.append(c);
    }
    return ContentUidPrefix + QString::fromLatin1(QCryptographicHash::hash(unfolded, QCryptographicHash::Sha1).toHex());
}
}

QVector<VCardNaming::Name> VCardNaming::name(const QString &collection, const QVector<Card> &cards)
{
    const auto before = [&cards](int a, int b) {
        const int order = QString::compare(cards.at(a).file, cards.at(b).file);
        return order < 0 || (order == 0 && cards.at(a).position < cards.at(b).position);
    };
    QVector<Name> names(cards.size());

    // Rule 1: the first card of each UID.
    QHash<QString, int> owners;
    owners.reserve(cards.size());
    QVector<int> rest;
    for (int i = 0; i < cards.size(); ++i) {
        if (cards.at(i).uid.isEmpty()) {
            rest.append(i);
            continue;
        }
        const auto owner = owners.find(cards.at(i).uid);
        if (owner == owners.end()) {
            owners.insert(cards.at(i).uid, i);
        } else if (before(i, *owner)) {
            // The cards may come in any order, so a later index can displace the owner found so
            // far, which is then named like a card without UID.
            rest.append(*owner);
            *owner = i;
        } else {
            rest.append(i);
        }
    }
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        names[it.value()].uri = VCardUri::forUid(collection, it.key());
    }

    // Rule 2 for cards alone in their files; rule 3, by groups of equal cards, for the others.
    QHash<QString, QVector<int>> equal;
    for (const int i : qAsConst(rest)) {
        if (cards.at(i).alone) {
            const QString &file = cards.at(i).file;
            names[i].uri = VCardUri::forFile(collection, file.mid(file.lastIndexOf(QLatin1Char('/')) + 1));
        } else {
            equal[contentUidOf(cards.at(i).text)].append(i);
        }
    }
    for (auto it = equal.begin(); it != equal.end(); ++it) {
        QVector<int> &group = it.value();
        std::sort(group.begin(), group.end(), before);
        int ordinal = 1;
        for (const int i : qAsConst(group)) {
            QString uid;
            // The ordinal also moves past a UID that is taken: when a card carries X-2, three
            // equal cards of content UID X become X, X-3 and X-4.
            do {
                uid = ordinal == 1 ? it.key() : it.key() + OrdinalSeparator + QString::number(ordinal);
                ++ordinal;
            } while (owners.contains(uid));
            names[i] = {VCardUri::forUid(collection, uid), uid};
        }
    }
    return names;
}

bool VCardNaming::isContentUid(const QString &uid)
{
    return uid.startsWith(ContentUidPrefix);
}

QString VCardNaming::uid(const QByteArray &cardText)
{
    static const QByteArrayList uidOnly = {VCardSyntax::Uid};
    return VCard(QString(), VCardParser::properties(cardText, uidOnly), cardText).uid();
}

QByteArray VCardNaming::textToEdit(const QByteArray &cardText, const QString &contentUid)
{
    // A card that shares its UID with the owner can have a content UID too, but its text stays as
    // it is, since it already carries a UID.
    if (contentUid.isEmpty() || !uid(cardText).isEmpty()) {
        return cardText;
    }
    return VCardWriter::withUid(cardText, contentUid);
}
