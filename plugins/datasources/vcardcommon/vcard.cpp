// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcard.h"

#include "vcardsyntax.h"

#include <QSharedData>

#include <algorithm>

// Holds one parsed card and answers questions about its properties. Copies of a card share one
// reference-counted data block, which is filled on construction and only read by the methods here.
// Lookups go through the property list in card order, while a property decodes its parameters and
// splits its value on request.
class VCardData : public QSharedData
{
public:
    QString version;
    QVector<VCard::Property> properties;
    QByteArray text;
};

namespace {
constexpr int NoPreference = 101; // one past the lowest rank PREF allows
}

bool VCard::Property::hasParameter(const QByteArray &parameterName, const QString &parameterValue) const
{
    return parameters.contains(parameterName, parameterValue);
}

// The lowest rank found wins, so a smaller result means more preferred: PREF values 20 and 5 give
// 5, adding TYPE=pref gives 1, and neither gives 101.
int VCard::Property::preferenceRank() const
{
    int rank = NoPreference;
    const auto prefs = parameters.values(VCardSyntax::PrefParameter);
    for (const QString &pref : prefs) {
        bool ok = false;
        const int value = pref.toInt(&ok);
        // 2.1 and 3.0 writers give PREF without a number.
        rank = std::min(rank, ok ? value : 1);
    }
    // A bare 2.1 PREF counts as a TYPE value, so it is found here and not by the loop above.
    if (hasParameter(VCardSyntax::TypeParameter, QStringLiteral("pref"))) {
        rank = std::min(rank, 1);
    }
    return rank;
}

bool VCard::Property::isBase64() const
{
    return hasParameter(VCardSyntax::EncodingParameter, QStringLiteral("b"))
        || hasParameter(VCardSyntax::EncodingParameter, QStringLiteral("BASE64"));
}

QStringList VCard::Property::components(QChar separator) const
{
    if (!text) {
        return value.split(separator);
    }
    // Split before unescaping, since an escaped separator could not be told from a real one
    // afterwards: "A\;B;C" gives "A;B" and "C".
    QString escaped = VCardSyntax::decodeText(rawValue, parameters.value(VCardSyntax::CharsetParameter).toLatin1());
    // Quoted-printable line breaks are CRLF; text values use "\n", as value does.
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return VCardSyntax::splitUnescaped(escaped, separator);
}

VCard::VCard()
    : d(new VCardData)
{
}

VCard::VCard(const QString &version, const QVector<Property> &properties, const QByteArray &text)
    : d(new VCardData)
{
    d->version = version;
    d->properties = properties;
    d->text = text;
}

VCard::VCard(const VCard &other) = default;

VCard &VCard::operator=(const VCard &other) = default;

VCard::~VCard() = default;

QString VCard::version() const
{
    return d->version;
}

// The reference points into the shared data, so it must not outlive the card.
const QVector<VCard::Property> &VCard::properties() const
{
    return d->properties;
}

QVector<VCard::Property> VCard::properties(const QByteArray &name) const
{
    QVector<Property> result;
    for (const Property &property : d->properties) {
        // Compared case-sensitively, so the name must be given in upper case, as the parser stores
        // it.
        if (property.name == name) {
            result.append(property);
        }
    }
    return result;
}

QString VCard::uid() const
{
    for (const Property &property : d->properties) {
        if (property.name == VCardSyntax::Uid) {
            const QString value = property.value.trimmed();
            // A blank UID is passed over in favour of a later one.
            if (!value.isEmpty()) {
                return value;
            }
        }
    }
    return QString();
}

QByteArray VCard::text() const
{
    return d->text;
}

QVector<VCard::Property> VCard::photos() const
{
    return properties(VCardSyntax::Photo);
}
