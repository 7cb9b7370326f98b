/*
 * Holds a parsed card in shared data and turns its property list into a map of contact values.
 * contactPropertiesWithoutPictureOrText() sorts the properties by the field they feed, then
 * reduces each group to a preferred value, a list or the first non-blank value.
 * contactProperties() builds on that map and adds the picture and the card's text, the two costly
 * conversions. These are static functions taking plain data, so a caller can keep photos() and
 * text() and convert them later. Empty or unusable data leaves its key out of the map instead of
 * storing an empty value.
 */
#include "vcard.h"

#include "vcardsyntax.h"

#include <abstractcontact.h>

#include <QImage>
#include <QSharedData>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>

using Orvel::AbstractContact;

const QString VCard::UidProperty = QStringLiteral("uid");
const QString VCard::OrganizationProperty = QStringLiteral("organization");
const QString VCard::NoteProperty = QStringLiteral("note");
const QString VCard::BirthdayProperty = QStringLiteral("birthday");
const QString VCard::NicknameProperty = QStringLiteral("nickname");
const QString VCard::TitleProperty = QStringLiteral("title");
const QString VCard::AllImppProperty = QStringLiteral("all-impp");

// The reference-counted state behind VCard: copies of a card point to the same object. Only the
// constructors write to it, while their object is still unshared, so reading a copy never
// duplicates the property vector.
class VCardData : public QSharedData
{
public:
    QString version;
    QVector<VCard::Property> properties;
    QByteArray text;
};

namespace {
constexpr int NoPreference = 101; // one past the lowest rank PREF allows

using PropertyList = QVarLengthArray<const VCard::Property *, 4>;

/** The properties contactPropertiesWithoutPicture() reads, indexes into FieldNames. */
enum Field {
    EmailField,
    TelField,
    OrgField,
    FnField,
    NField,
    CategoriesField,
    ImppField,
    UidField,
    NoteField,
    BdayField,
    NicknameField,
    TitleField,
    FieldCount
};
// Indexed by Field, so the entries must stay in the order of the enumerators. It holds addresses
// rather than copies, so filling it does not depend on the byte arrays having been constructed
// already.
const QByteArray *const FieldNames[FieldCount] = {
    &VCardSyntax::Email, &VCardSyntax::Tel,  &VCardSyntax::Org,  &VCardSyntax::Fn,       &VCardSyntax::N,     &VCardSyntax::Categories,
    &VCardSyntax::Impp,  &VCardSyntax::Uid,  &VCardSyntax::Note, &VCardSyntax::Bday,     &VCardSyntax::Nickname, &VCardSyntax::Title};

/** The trimmed, non-empty values of @p properties, the preferred one first in @p preferred. */
QStringList valuesOf(const PropertyList &properties, QString *preferred, QString (*clean)(const VCard::Property &))
{
    QStringList values;
    // Starts at 102, one worse than "no preference", so that even an unranked first value (101) is
    // taken as preferred. Whenever the returned list is non-empty, the preferred value is
    // therefore set.
    int bestRank = NoPreference + 1;
    for (const VCard::Property *property : properties) {
        const QString value = clean(*property);
        if (value.isEmpty()) {
            continue;
        }
        values.append(value);
        const int rank = property->preferenceRank();
        // Strictly less, so the earlier value wins a tie: ranks 101, 1, 1 choose the second value.
        // The list itself keeps card order.
        if (rank < bestRank) {
            bestRank = rank;
            *preferred = value;
        }
    }
    return values;
}

QString trimmedValue(const VCard::Property &property)
{
    return property.value.trimmed();
}

QString phoneNumber(const VCard::Property &property)
{
    const QString value = property.value.trimmed();
    // 4.0 cards may give the number as a "tel:" URI.
    if (value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) {
        // Skips the four characters of "tel:" and decodes the rest, so "tel:+49%2030" becomes "+49
        // 30".
        return QUrl::fromPercentEncoding(value.midRef(4).toUtf8());
    }
    return value;
}

QString nameFromComponents(const QStringList &components)
{
    // N is family;given;additional;prefixes;suffixes — shown in the usual reading order.
    static const int order[] = {3, 1, 2, 0, 4};
    QStringList parts;
    for (const int index : order) {
        // Writers may leave out trailing components, so a short list is normal. "Doe;Jane;Q.;Dr."
        // has four and gives "Dr. Jane Q. Doe".
        if (index < components.size()) {
            const QString part = components.at(index).trimmed();
            if (!part.isEmpty()) {
                parts.append(part);
            }
        }
    }
    return parts.join(QLatin1Char(' '));
}

QVariant pictureOf(const VCard::Property &photo)
{
    QByteArray bytes;
    bool ok = false;
    // Inline Base64 is read from rawValue because value is left empty for it; other photos carry a
    // data URI or a link in value.
    if (photo.isBase64()) {
        bytes = VCardSyntax::decodeBase64(photo.rawValue, &ok);
    } else {
        bytes = VCardSyntax::decodeDataUri(photo.value.trimmed(), &ok);
    }
    if (ok) {
        const QImage image = QImage::fromData(bytes);
        // Bytes that decode but form no image end here with an invalid result; they are not tried
        // as a link.
        return image.isNull() ? QVariant() : QVariant(image);
    }
    const QUrl url(photo.value.trimmed());
    // Without the scheme test, ordinary text would pass as a relative URL and be returned as a
    // picture link.
    return url.isValid() && !url.scheme().isEmpty() ? QVariant(url) : QVariant();
}

void insertText(QVariantMap *map, const QString &key, const QString &value)
{
    if (!value.isEmpty()) {
        map->insert(key, value);
    }
}

// Skips blank properties, so an empty first NOTE does not hide a filled second one.
QString firstValue(const PropertyList &properties)
{
    for (const VCard::Property *property : properties) {
        const QString value = property->value.trimmed();
        if (!value.isEmpty()) {
            return value;
        }
    }
    return QString();
}
}

bool VCard::Property::hasParameter(const QByteArray &parameterName, const QString &parameterValue) const
{
    return parameters.contains(parameterName, parameterValue);
}

// The lowest rank of all hints wins, since a parameter may occur more than once: PREF=20 together
// with TYPE=pref gives 1, and a card without either hint gives 101.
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
    // Escapes do not apply to non-text values, so a backslash there is plain data and every
    // separator splits.
    if (!text) {
        return value.split(separator);
    }
    // Starts again from rawValue because value is already unescaped, where an escaped separator
    // looks like a real one. With ',' the raw text "a\,b,c" must give "a,b" and "c", not three
    // parts.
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

// The copy operations and the destructor are defaulted here, not in the header, because they need
// the complete VCardData, which the header only declares.
VCard::VCard(const VCard &other) = default;

VCard &VCard::operator=(const VCard &other) = default;

VCard::~VCard() = default;

QString VCard::version() const
{
    return d->version;
}

const QVector<VCard::Property> &VCard::properties() const
{
    return d->properties;
}

QVector<VCard::Property> VCard::properties(const QByteArray &name) const
{
    QVector<Property> result;
    for (const Property &property : d->properties) {
        if (property.name == name) {
            result.append(property);
        }
    }
    return result;
}

// Gives the same value as the UidProperty entry of the contact map, without the cost of building
// that map.
QString VCard::uid() const
{
    for (const Property &property : d->properties) {
        if (property.name == VCardSyntax::Uid) {
            const QString value = property.value.trimmed();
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

QVariantMap VCard::contactProperties() const
{
    QVariantMap map = contactPropertiesWithoutPictureOrText();
    const QVariant image = picture(photos());
    if (image.isValid()) {
        map.insert(AbstractContact::PictureProperty, image);
    }
    const QVariant cardText = textProperty(d->text);
    if (cardText.isValid()) {
        map.insert(AbstractContact::VCardProperty, cardText);
    }
    return map;
}

QVariantMap VCard::contactPropertiesWithoutPictureOrText() const
{
    // One pass sorts the properties by the fields they feed.
    std::array<PropertyList, FieldCount> fields;
    // The lists keep pointers into the card's own vector. They stay valid because this const
    // method neither changes nor detaches the shared data.
    for (const Property &property : d->properties) {
        for (int field = 0; field < FieldCount; ++field) {
            if (property.name == *FieldNames[field]) {
                fields[field].append(&property);
                // A name matches at most one field, so the search can stop; properties that match
                // none are ignored.
                break;
            }
        }
    }

    QVariantMap map;

    QString preferredEmail;
    const QStringList emails = valuesOf(fields[EmailField], &preferredEmail, trimmedValue);
    if (!emails.isEmpty()) {
        // The preferred address is also part of the full list, which stays in card order.
        map.insert(AbstractContact::EmailProperty, preferredEmail);
        map.insert(AbstractContact::AllEmailsProperty, emails);
    }

    QString preferredPhone;
    const QStringList phones = valuesOf(fields[TelField], &preferredPhone, phoneNumber);
    if (!phones.isEmpty()) {
        map.insert(AbstractContact::PhoneNumberProperty, preferredPhone);
        map.insert(AbstractContact::AllPhoneNumbersProperty, phones);
    }

    QString organization;
    if (!fields[OrgField].isEmpty()) {
        // ORG holds the organisation followed by its units, so "Acme;Sales" gives "Acme". value(0)
        // yields an empty string if there is no component.
        organization = fields[OrgField].first()->components(QLatin1Char(';')).value(0).trimmed();
    }
    insertText(&map, OrganizationProperty, organization);

    QString name = firstValue(fields[FnField]);
    // N is consulted only when no FN has visible text, because FN is already formatted for
    // display.
    if (name.isEmpty() && !fields[NField].isEmpty()) {
        name = nameFromComponents(fields[NField].first()->components(QLatin1Char(';')));
    }
    // A card of an organisation, or of nothing but an address or a number, is known by that.
    for (const QString *fallback : {&organization, &preferredEmail, &preferredPhone}) {
        // Tested again for each candidate: an empty organisation leaves the name empty, so the
        // e-mail address is tried next, then the phone number.
        if (name.isEmpty()) {
            name = *fallback;
        }
    }
    insertText(&map, AbstractContact::NameProperty, name);

    QStringList groups;
    for (const Property *property : qAsConst(fields[CategoriesField])) {
        const QStringList names = property->components(QLatin1Char(','));
        for (const QString &group : names) {
            const QString trimmed = group.trimmed();
            // Removes duplicates across all CATEGORIES properties. The comparison is
            // case-sensitive, so "Work" and "work" remain two groups, in order of first
            // appearance.
            if (!trimmed.isEmpty() && !groups.contains(trimmed)) {
                groups.append(trimmed);
            }
        }
    }
    if (!groups.isEmpty()) {
        map.insert(AbstractContact::GroupsProperty, groups);
    }

    QString preferredImpp;
    const QStringList impps = valuesOf(fields[ImppField], &preferredImpp, trimmedValue);
    if (!impps.isEmpty()) {
        map.insert(AllImppProperty, impps);
    }

    insertText(&map, UidProperty, firstValue(fields[UidField]));
    insertText(&map, NoteProperty, firstValue(fields[NoteField]));
    insertText(&map, BirthdayProperty, firstValue(fields[BdayField]));
    insertText(&map, NicknameProperty, firstValue(fields[NicknameField]));
    insertText(&map, TitleProperty, firstValue(fields[TitleField]));
    return map;
}

QVariant VCard::textProperty(const QByteArray &text)
{
    if (text.isEmpty()) {
        return QVariant();
    }
    // As QString::fromUtf8(QByteArray) reads it, up to the first NUL, but without its
    // byte-by-byte search, which costs more than the conversion.
    const void *const nul = std::memchr(text.constData(), '\0', size_t(text.size()));
    // The distance to the first NUL is the number of bytes to convert: 2 for "ab\0cd", and the
    // full size when there is none.
    const int length = nul ? int(static_cast<const char *>(nul) - text.constData()) : text.size();
    return QString::fromUtf8(text.constData(), length);
}

QVector<VCard::Property> VCard::photos() const
{
    return properties(VCardSyntax::Photo);
}

// Goes on past photos that cannot be used, so a damaged first PHOTO does not hide a later good
// one.
QVariant VCard::picture(const QVector<Property> &photos)
{
    for (const Property &photo : photos) {
        const QVariant image = pictureOf(photo);
        if (image.isValid()) {
            return image;
        }
    }
    return QVariant();
}
