// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDPARSER_H
#define VCARDPARSER_H

#include "vcard.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>
#include <QVector>

/** Reads vCard 2.1, 3.0 and 4.0 from bytes. */
class VCardParser
{
public:
    VCardParser() = delete;

    /** Longest logical line read; longer ones are skipped as unsound. */
    static constexpr int MaxLineLength = 16 * 1024 * 1024;
    /** Problems listed per call; further ones are counted in one closing line. */
    static constexpr int MaxProblems = 20;

    /**
     * Every sound card of @p data (several per file allowed). Problems, one line each
     * (e.g. "card 3: missing END:VCARD"), are appended to @p problems. A card without
     * END:VCARD is dropped; an unsound property is dropped and the rest of its card kept.
     * Runs in time linear in the size of @p data on any input.
     */
    static QVector<VCard> parse(const QByteArray &data, QStringList *problems = nullptr);
    /**
     * The text of every card parse() reads from @p data (VCard::text()), with the same
     * @p problems. Values are checked, not decoded, so this costs a fraction of parse():
     * read a card's properties with properties() when they are needed.
     */
    static QVector<QByteArray> cardTexts(const QByteArray &data, QStringList *problems = nullptr);
    /**
     * The properties named @p names (upper case) of the first card of @p data, in card order,
     * as parse() reads them; none when @p data holds no whole card. The other lines are only
     * looked at for their names.
     */
    static QVector<VCard::Property> properties(const QByteArray &data, const QByteArrayList &names);

    /**
     * One unfolded property @p line of a card of @p version into @p property. False, with
     * @p problem set, when the line is unsound; @p problem may also be set on success
     * (e.g. an unknown charset read as UTF-8). The value takes over the bytes of a @p line
     * moved in, so that a long folded value, such as a photo, is not copied once more.
     */
    static bool parseProperty(QByteArray line, const QString &version, VCard::Property *property,
                              QString *problem);

    /** One sound property line of a card, and where it stands in the data read. */
    struct PropertyLine {
        VCard::Property property;
        int start = 0; ///< offset of its first byte
        int end = 0;   ///< offset just past its line break
    };
    /** The lines of one card as parse() reads them, by their offsets in the data read. */
    struct CardLines {
        QString version;                  ///< empty when the card has none
        int bodyStart = 0;                ///< just past the line break of BEGIN:VCARD
        int end = 0;                      ///< where END:VCARD starts
        QVector<PropertyLine> properties; ///< in card order
    };
    /** The first whole card of @p data into @p card, read as parse() reads it; false when there is none. */
    static bool firstCard(const QByteArray &data, CardLines *card);
};

#endif
