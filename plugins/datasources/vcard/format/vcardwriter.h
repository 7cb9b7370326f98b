#ifndef VCARDWRITER_H
#define VCARDWRITER_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

/** Writes vCards: new 4.0 cards, and single-property edits that keep the rest of a card as it was. */
class VCardWriter
{
public:
    VCardWriter() = delete;

    /** The contact property keys createCard and withProperty can write. */
    static QStringList writableKeys();

    /**
     * A new vCard 4.0 card (CRLF, folded at 75 octets) from contact-key @p properties
     * ("name", "email"/"all-email", "phoneNumber"/"all-phoneNumber", "all-groups",
     * "picture" as a QImage (inline PNG) or QUrl, and the card's extra keys), with UID @p uid.
     * Keys it cannot write are left out, as are null and empty values. An empty QByteArray
     * when a value cannot be written for its key (see withProperty) or @p uid holds a
     * control character.
     */
    static QByteArray createCard(const QVariantMap &properties, const QString &uid);

    /**
     * @p cardText with the property of contact key @p key replaced by @p value (removed when
     * @p value is null), in the card's own version, every other line kept byte for byte. The
     * lines written end as the card's BEGIN line does (CR LF, LF or CR; CR CR LF as CR LF).
     * For "organization" only the first ORG component is replaced; the units after it stay.
     * An empty QByteArray when the key cannot be written, @p cardText holds no card, or the
     * property cannot hold @p value: a birthday that is not a date (VCardSyntax::isDateValue),
     * a URI (all-impp) with a control character, a text with a control character other than
     * a tab or a line break, a picture that is neither a QImage nor a valid QUrl. Text values
     * are escaped, their line breaks (LF, CR LF, CR) all read back as LF.
     */
    static QByteArray withProperty(const QByteArray &cardText, const QString &key, const QVariant &value);
};

#endif
