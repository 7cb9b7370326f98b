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
     * Keys it cannot write are left out.
     */
    static QByteArray createCard(const QVariantMap &properties, const QString &uid);

    /**
     * @p cardText with the property of contact key @p key replaced by @p value (removed when
     * @p value is null), in the card's own version, every other line kept byte for byte. The
     * lines written end as the card's BEGIN line does (CR LF, LF or CR; CR CR LF as CR LF).
     * An empty QByteArray when the key or value cannot be written or @p cardText holds no card.
     */
    static QByteArray withProperty(const QByteArray &cardText, const QString &key, const QVariant &value);
};

#endif
