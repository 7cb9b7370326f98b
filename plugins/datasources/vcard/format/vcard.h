#ifndef VCARD_H
#define VCARD_H

#include "vcardparameters.h"

#include <QByteArray>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

class VCardData;

/** One parsed vCard: its properties, decoded, and its own text. Implicitly shared. */
class VCard
{
public:
    struct Property {
        QByteArray group;                           ///< as written; may be empty
        QByteArray name;                            ///< upper case: "FN", "EMAIL", "X-FOO"
        VCardParameters parameters;                 ///< as written, decoded when asked for
        QString value;                              ///< unfolded, quoted-printable and charset decoded, text escapes resolved on text values; empty for inline Base64 data
        QByteArray rawValue;                        ///< after unfolding and quoted-printable decoding, before text unescaping
        bool text = true;                           ///< whether the value is of a text type (escapes apply)

        /** Whether parameter @p name has the value @p value, compared case-insensitively. */
        bool hasParameter(const QByteArray &name, const QString &value) const;
        /** How strongly the card prefers this value: PREF=1..100 or TYPE=pref (1); 101 when not at all. */
        int preferenceRank() const;
        /** Whether the value is inline Base64 data (ENCODING=b or BASE64). */
        bool isBase64() const;
        /** The components of a structured or list value, split at unescaped @p separator and unescaped. */
        QStringList components(QChar separator) const;
    };

    VCard();
    VCard(const QString &version, const QVector<Property> &properties, const QByteArray &text);
    VCard(const VCard &other);
    VCard &operator=(const VCard &other);
    ~VCard();

    /** "2.1", "3.0", "4.0"; empty when the card had no VERSION. */
    QString version() const;
    const QVector<Property> &properties() const;
    /** The properties named @p name (upper case), in card order. */
    QVector<Property> properties(const QByteArray &name) const;
    /** The UID value, or empty. */
    QString uid() const;
    /** The card's own bytes, from BEGIN:VCARD to the line break after END:VCARD. */
    QByteArray text() const;

    /**
     * The contact's properties by the contact property keys; keys are absent when the card has
     * no such data. The name is the first the card has of FN, N, the organisation, the
     * preferred e-mail address and the preferred phone number.
     */
    QVariantMap contactProperties() const;
    /**
     * contactProperties() without the picture and the card's text, which are costly to
     * convert: pass photos() to picture() and text() to textProperty() when they are asked for.
     */
    QVariantMap contactPropertiesWithoutPictureOrText() const;
    /** The PHOTO properties, in card order. */
    QVector<Property> photos() const;
    /** The first of @p photos that is an inline image (a QImage) or a URI (a QUrl); invalid when none is. */
    static QVariant picture(const QVector<Property> &photos);
    /** The "vcard" property of a card of text @p text; invalid when @p text is empty. */
    static QVariant textProperty(const QByteArray &text);

    static const QString UidProperty;          ///< "uid"
    static const QString OrganizationProperty; ///< "organization"
    static const QString NoteProperty;         ///< "note"
    static const QString BirthdayProperty;     ///< "birthday"
    static const QString NicknameProperty;     ///< "nickname"
    static const QString TitleProperty;        ///< "title"
    static const QString AllImppProperty;      ///< "all-impp": instant messaging URIs

private:
    QSharedDataPointer<VCardData> d;
};

// Its members are all implicitly shared, so a growing card moves its properties in memory.
Q_DECLARE_TYPEINFO(VCard::Property, Q_MOVABLE_TYPE);

#endif
