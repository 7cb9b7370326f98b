// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARD_H
#define VCARD_H

#include "vcardparameters.h"

#include <QByteArray>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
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

    /** The PHOTO properties, in card order. */
    QVector<Property> photos() const;

private:
    QSharedDataPointer<VCardData> d;
};

// Its members are all implicitly shared, so a growing card moves its properties in memory.
Q_DECLARE_TYPEINFO(VCard::Property, Q_MOVABLE_TYPE);

#endif
