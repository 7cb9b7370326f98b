// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDWRITER_H
#define VCARDWRITER_H

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

/**
 * Writes vCards: new 4.0 cards, and edits of one property that keep every other line of a
 * card byte for byte. Text values are escaped, their line breaks (LF, CR LF, CR) all read
 * back as LF; lines are folded at 75 octets inside the value.
 */
class VCardWriter
{
public:
    VCardWriter() = delete;

    /** How a property stands in a card, which decides the lines an edit replaces. */
    enum class Shape {
        Single,    ///< one property; an edit replaces the first
        Preferred, ///< the preferred one of several; an edit replaces it, a new one is marked preferred
        List,      ///< one property per value
        Joined,    ///< one property holding a comma-separated list of texts
    };
    /** What a property's value is, which decides how a value is checked and written. */
    enum class Kind {
        Text,       ///< text, escaped
        Structured, ///< the first of ';'-separated text components; a replaced property's others are kept
        Uri,        ///< a URI, written as it is
        Date,       ///< a date, or a date and a time (VCardSyntax::isDateValue)
        Media,      ///< a URI, or inline data as a "data:" URI with Base64, written as 2.1 and 3.0 hold it
    };
    /** One property as the writer handles it. */
    struct Rule {
        QByteArray name; ///< upper case: "FN"
        Shape shape = Shape::Single;
        Kind kind = Kind::Text;
    };
    /** A property of a new card and its value, as withProperty() takes it. */
    struct Entry {
        Rule rule;
        QVariant value;
    };
    /** Why a value was not written. */
    struct Refusal {
        int entry = -1; ///< of createCard(): the entry refused, -1 for the UID
        QString reason; ///< what is wrong with the value: "is not a date"; empty when the text holds no card
    };

    /**
     * A new vCard 4.0 card (CR LF line breaks) with UID @p uid and the @p entries in their
     * order, those of a null value or an empty text left out. FN is written even when no
     * entry gives it, as 4.0 requires. An empty QByteArray, with @p refusal set, when a value
     * cannot be written (see withProperty()) or @p uid holds a control character.
     */
    static QByteArray createCard(const QString &uid, const QVector<Entry> &entries, Refusal *refusal = nullptr);

    /**
     * @p cardText with the property of @p rule given the value @p value (removed when null):
     * a text (QString) for Single and Preferred, a list of texts (QStringList) for List and
     * Joined. Written in the card's own version, every other line kept byte for byte; the
     * lines written end as the card's BEGIN line does (CR LF, LF or CR; CR CR LF as CR LF).
     * The parameters of a replaced property are kept, but those its value decides (ENCODING,
     * CHARSET, VALUE), and all of a Media property.
     *
     * An empty QByteArray, with @p refusal set, when @p cardText holds no card or the property
     * cannot hold @p value: a date that is not one, a URI with a control character, a text
     * with a control character other than a tab or a line break.
     */
    static QByteArray withProperty(const QByteArray &cardText, const Rule &rule, const QVariant &value,
                                   Refusal *refusal = nullptr);

    /**
     * @p cardText with the UID @p uid: its UID property replaced, else a new one after its
     * VERSION line (after BEGIN without one). A text in 2.1 and 3.0 and a URI in 4.0, written
     * as withProperty() writes them.
     */
    static QByteArray withUid(const QByteArray &cardText, const QString &uid, Refusal *refusal = nullptr);
};

#endif
