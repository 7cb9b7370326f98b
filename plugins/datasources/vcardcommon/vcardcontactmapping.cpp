// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardcontactmapping.h"

#include "vcardparser.h"
#include "vcardsyntax.h"
#include "vcardwriter.h"
#include "vcardlogging.h"

#include <LumoPeopleBackend/abstractcontact.h>
#include <qtcompat.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

using Orvel::AbstractContact;

namespace {
using Kind = VCardWriter::Kind;
using Shape = VCardWriter::Shape;

const QString PngDataUriPrefix = QStringLiteral("data:image/png;base64,");
const QString RefusedValueProblem = QStringLiteral("the value of \"%1\" %2");
const QString RefusedUidProblem = QStringLiteral("the UID \"%1\" %2");
const QString NoCardProblem = QStringLiteral("the card's text holds no whole vCard");
const QString UnwritableKeyProblem = QStringLiteral("no vCard property holds \"%1\"");
const QString NotPictureReason = QStringLiteral("is neither an image nor a URL");
const QString TooLargePictureReason = QStringLiteral("is a picture of more than %1 pixels").arg(AbstractContact::MaximumPicturePixels);

using PropertyList = QVarLengthArray<const VCard::Property *, 4>;

/** The vCard properties contact properties are drawn from, indexes into FieldNames. */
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
    PhotoField,
    FieldCount
};
const QByteArray *const FieldNames[FieldCount] = {
    &VCardSyntax::Email, &VCardSyntax::Tel,  &VCardSyntax::Org,  &VCardSyntax::Fn,       &VCardSyntax::N,     &VCardSyntax::Categories,
    &VCardSyntax::Impp,  &VCardSyntax::Uid,  &VCardSyntax::Note, &VCardSyntax::Bday,     &VCardSyntax::Nickname, &VCardSyntax::Title,
    &VCardSyntax::Photo};

/** The properties of a card sorted by the fields they feed, in card order. */
using Fields = std::array<PropertyList, FieldCount>;

Fields fieldsOf(const QVector<VCard::Property> &properties)
{
    Fields fields;
    for (const VCard::Property &property : properties) {
        for (int field = 0; field < FieldCount; ++field) {
            if (property.name == *FieldNames[field]) {
                fields[field].append(&property);
                break;
            }
        }
    }
    return fields;
}

/** The trimmed, non-empty values of @p properties, the preferred one first in @p preferred. */
QStringList valuesOf(const PropertyList &properties, QString *preferred, QString (*clean)(const VCard::Property &))
{
    QStringList values;
    int bestRank = std::numeric_limits<int>::max();
    for (const VCard::Property *property : properties) {
        const QString value = clean(*property);
        if (value.isEmpty()) {
            continue;
        }
        values.append(value);
        const int rank = property->preferenceRank();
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
        return QUrl::fromPercentEncoding(QStringView(value).mid(4).toUtf8());
    }
    return value;
}

QString nameFromComponents(const QStringList &components)
{
    // N is family;given;additional;prefixes;suffixes — shown in the usual reading order.
    static const int order[] = {3, 1, 2, 0, 4};
    QStringList parts;
    for (const int index : order) {
        if (index < components.size()) {
            const QString part = components.at(index).trimmed();
            if (!part.isEmpty()) {
                parts.append(part);
            }
        }
    }
    return parts.join(QLatin1Char(' '));
}

/** The image @p bytes encode; invalid when they are none, or one its header says is too large to decode. */
QVariant imageOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The size check below is the limit; Qt 6's own default one refuses smaller pictures.
    reader.setAllocationLimit(0);
#endif
    const QSize size = reader.size();
    if (!AbstractContact::isAllowedPictureSize(size)) {
        if (size.isValid()) {
            qCWarning(LUMO_PEOPLE_VCARD) << "PHOTO of" << size.width() << "x" << size.height() << "pixels ignored:"
                                         << "a picture may have at most" << AbstractContact::MaximumPicturePixels << "pixels";
        }
        return QVariant();
    }
    const QImage image = reader.read();
    return image.isNull() ? QVariant() : QVariant(image);
}

QVariant pictureOf(const VCard::Property &photo)
{
    QByteArray bytes;
    bool ok = false;
    if (photo.isBase64()) {
        bytes = VCardSyntax::decodeBase64(photo.rawValue, &ok);
    } else {
        bytes = VCardSyntax::decodeDataUri(photo.value.trimmed(), &ok);
    }
    if (ok) {
        return imageOf(bytes);
    }
    const QUrl url(photo.value.trimmed());
    return url.isValid() && !url.scheme().isEmpty() ? QVariant(url) : QVariant();
}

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

/** @p value as a contact property; a card without the data has none. */
QVariant textValue(const QString &value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}

QVariant listValue(const QStringList &values)
{
    return values.isEmpty() ? QVariant() : QVariant(values);
}

QString preferredValue(const PropertyList &properties, QString (*clean)(const VCard::Property &))
{
    QString preferred;
    valuesOf(properties, &preferred, clean);
    return preferred;
}

QStringList allValues(const PropertyList &properties, QString (*clean)(const VCard::Property &))
{
    QString preferred;
    return valuesOf(properties, &preferred, clean);
}

QString organizationOf(const Fields &fields)
{
    return fields[OrgField].isEmpty() ? QString() : fields[OrgField].first()->components(QLatin1Char(';')).value(0).trimmed();
}

QString nameOf(const Fields &fields)
{
    QString name = firstValue(fields[FnField]);
    if (name.isEmpty() && !fields[NField].isEmpty()) {
        name = nameFromComponents(fields[NField].first()->components(QLatin1Char(';')));
    }
    // A card of an organisation, or of nothing but an address or a number, is known by that.
    if (name.isEmpty()) {
        name = organizationOf(fields);
    }
    if (name.isEmpty()) {
        name = preferredValue(fields[EmailField], trimmedValue);
    }
    if (name.isEmpty()) {
        name = preferredValue(fields[TelField], phoneNumber);
    }
    return name;
}

QStringList groupsOf(const Fields &fields)
{
    QStringList groups;
    for (const VCard::Property *property : fields[CategoriesField]) {
        const QStringList names = property->components(QLatin1Char(','));
        for (const QString &group : names) {
            const QString trimmed = group.trimmed();
            if (!trimmed.isEmpty() && !groups.contains(trimmed)) {
                groups.append(trimmed);
            }
        }
    }
    return groups;
}

/** The first of @p photos that is an inline image (a QImage) or a URI (a QUrl); invalid when none is. */
QVariant pictureOf(const PropertyList &photos)
{
    for (const VCard::Property *photo : photos) {
        const QVariant image = pictureOf(*photo);
        if (image.isValid()) {
            return image;
        }
    }
    return QVariant();
}

/** A contact property and the vCard properties it is drawn from. */
struct KeySource {
    QString key;
    QByteArrayList names;
    /** Among names, those whose value, when they give one, is the property's whatever the others hold. */
    QByteArrayList decisive;
    QVariant (*value)(const Fields &fields);
};

/** Every contact property a card gives but its text. */
const QVector<KeySource> &keySources()
{
    // Built on first use: the property names are constants of other files.
    static const QVector<KeySource> sources = {
        {AbstractContact::NameProperty,
         {VCardSyntax::Fn, VCardSyntax::N, VCardSyntax::Org, VCardSyntax::Email, VCardSyntax::Tel},
         {VCardSyntax::Fn},
         [](const Fields &fields) { return textValue(nameOf(fields)); }},
        {AbstractContact::EmailProperty, {VCardSyntax::Email}, {},
         [](const Fields &fields) { return textValue(preferredValue(fields[EmailField], trimmedValue)); }},
        {AbstractContact::AllEmailsProperty, {VCardSyntax::Email}, {},
         [](const Fields &fields) { return listValue(allValues(fields[EmailField], trimmedValue)); }},
        {AbstractContact::PhoneNumberProperty, {VCardSyntax::Tel}, {},
         [](const Fields &fields) { return textValue(preferredValue(fields[TelField], phoneNumber)); }},
        {AbstractContact::AllPhoneNumbersProperty, {VCardSyntax::Tel}, {},
         [](const Fields &fields) { return listValue(allValues(fields[TelField], phoneNumber)); }},
        {AbstractContact::GroupsProperty, {VCardSyntax::Categories}, {},
         [](const Fields &fields) { return listValue(groupsOf(fields)); }},
        {AbstractContact::PictureProperty, {VCardSyntax::Photo}, {},
         [](const Fields &fields) { return pictureOf(fields[PhotoField]); }},
        {AbstractContact::OrganizationProperty, {VCardSyntax::Org}, {},
         [](const Fields &fields) { return textValue(organizationOf(fields)); }},
        {AbstractContact::AllImppProperty, {VCardSyntax::Impp}, {},
         [](const Fields &fields) { return listValue(allValues(fields[ImppField], trimmedValue)); }},
        {AbstractContact::UidProperty, {VCardSyntax::Uid}, {},
         [](const Fields &fields) { return textValue(firstValue(fields[UidField])); }},
        {AbstractContact::NoteProperty, {VCardSyntax::Note}, {},
         [](const Fields &fields) { return textValue(firstValue(fields[NoteField])); }},
        {AbstractContact::BirthdayProperty, {VCardSyntax::Bday}, {},
         [](const Fields &fields) { return textValue(firstValue(fields[BdayField])); }},
        {AbstractContact::NicknameProperty, {VCardSyntax::Nickname}, {},
         [](const Fields &fields) { return textValue(firstValue(fields[NicknameField])); }},
        {AbstractContact::TitleProperty, {VCardSyntax::Title}, {},
         [](const Fields &fields) { return textValue(firstValue(fields[TitleField])); }},
    };
    return sources;
}

/** The "vcard" property of a card of text @p text; invalid when @p text is empty. */
QVariant textProperty(const QByteArray &text)
{
    if (text.isEmpty()) {
        return QVariant();
    }
    // As QString::fromUtf8(QByteArray) reads it, up to the first NUL, but without its
    // byte-by-byte search, which costs more than the conversion.
    const void *const nul = std::memchr(text.constData(), '\0', size_t(text.size()));
    const int length = nul ? int(static_cast<const char *>(nul) - text.constData()) : text.size();
    return QString::fromUtf8(text.constData(), length);
}

/** The vCard property a contact key is written to. */
struct KeyRule {
    QString key;
    VCardWriter::Rule rule;
};

/** Every key a card is written from, in the order a new card holds them. */
const QVector<KeyRule> &keyRules()
{
    // Built on first use: the property names are constants of another file.
    static const QVector<KeyRule> rules = {
        {AbstractContact::NameProperty, {VCardSyntax::Fn, Shape::Single, Kind::Text}},
        {AbstractContact::EmailProperty, {VCardSyntax::Email, Shape::Preferred, Kind::Text}},
        {AbstractContact::AllEmailsProperty, {VCardSyntax::Email, Shape::List, Kind::Text}},
        {AbstractContact::PhoneNumberProperty, {VCardSyntax::Tel, Shape::Preferred, Kind::Text}},
        {AbstractContact::AllPhoneNumbersProperty, {VCardSyntax::Tel, Shape::List, Kind::Text}},
        {AbstractContact::GroupsProperty, {VCardSyntax::Categories, Shape::Joined, Kind::Text}},
        {AbstractContact::PictureProperty, {VCardSyntax::Photo, Shape::Single, Kind::Media}},
        {AbstractContact::OrganizationProperty, {VCardSyntax::Org, Shape::Single, Kind::Structured}},
        {AbstractContact::NoteProperty, {VCardSyntax::Note, Shape::Single, Kind::Text}},
        {AbstractContact::BirthdayProperty, {VCardSyntax::Bday, Shape::Single, Kind::Date}},
        {AbstractContact::NicknameProperty, {VCardSyntax::Nickname, Shape::Single, Kind::Text}},
        {AbstractContact::TitleProperty, {VCardSyntax::Title, Shape::Single, Kind::Text}},
        {AbstractContact::AllImppProperty, {VCardSyntax::Impp, Shape::List, Kind::Uri}},
    };
    return rules;
}

const KeyRule *keyRuleFor(const QString &key)
{
    for (const KeyRule &rule : keyRules()) {
        if (rule.key == key) {
            return &rule;
        }
    }
    return nullptr;
}

/** Whether @p value leaves its key out of a new card. */
bool isEmptyValue(const QVariant &value)
{
    return QtCompat::isNull(value) || (value.userType() == QMetaType::QString && value.toString().isEmpty());
}

/**
 * @p picture (a QImage or a QUrl) as the URI a PHOTO holds, a QImage as inline PNG data; false,
 * with @p reason, when it is neither or an image no reader would decode.
 */
bool pictureUri(const QVariant &picture, QString *uri, QString *reason)
{
    *reason = NotPictureReason;
    if (picture.userType() == QMetaType::QImage) {
        const QImage image = picture.value<QImage>();
        if (!image.isNull() && !AbstractContact::isAllowedPictureSize(image.size())) {
            *reason = TooLargePictureReason;
            return false;
        }
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
            return false;
        }
        *uri = PngDataUriPrefix + QString::fromLatin1(png.toBase64());
        return true;
    }
    if (picture.userType() == QMetaType::QUrl) {
        const QUrl url = picture.toUrl();
        if (!url.isValid() || url.isEmpty()) {
            return false;
        }
        // Percent-encoded: no control character, nor anything else a value cannot hold, is left.
        *uri = QString::fromUtf8(url.toEncoded());
        return true;
    }
    return false;
}

/** @p value of contact key @p key as the writer takes it; false, with @p problem, when it cannot be one. */
bool writerValue(const QString &key, const QVariant &value, QVariant *written, QString *problem)
{
    if (key != AbstractContact::PictureProperty || QtCompat::isNull(value)) {
        *written = value;
        return true;
    }
    QString uri;
    QString reason;
    if (!pictureUri(value, &uri, &reason)) {
        *problem = RefusedValueProblem.arg(key, reason);
        return false;
    }
    *written = uri;
    return true;
}

/** The entries of a new card, each with the key it comes from. */
struct NewCard {
    QVector<VCardWriter::Entry> entries;
    QStringList keys;

    /** Adds @p value for @p rule unless it is null or empty, which a new card leaves out. */
    void add(const KeyRule &rule, const QVariant &value)
    {
        if (!isEmptyValue(value)) {
            entries.append({rule.rule, value});
            keys.append(rule.key);
        }
    }
};

/** Adds the preferred and all values of a key pair, such as "email" and "all-email": the preferred one first, marked, and once. */
void addPreferredAndAll(const QVariantMap &properties, const QString &preferredKey, const QString &allKey, NewCard *card)
{
    const QVariant preferred = properties.value(preferredKey);
    QVariant all = properties.value(allKey);
    // Values of other types go to the writer as they are, which refuses them.
    if (!isEmptyValue(preferred) && preferred.canConvert<QString>() && all.canConvert<QStringList>()) {
        QStringList values = all.toStringList();
        values.removeAll(preferred.toString());
        all = values;
    }
    card->add(*keyRuleFor(preferredKey), preferred);
    card->add(*keyRuleFor(allKey), all);
}
}

QVariantMap VCardContactMapping::contactProperties(const VCard &card)
{
    const Fields fields = fieldsOf(card.properties());
    QVariantMap map;
    for (const KeySource &source : keySources()) {
        const QVariant value = source.value(fields);
        if (value.isValid()) {
            map.insert(source.key, value);
        }
    }
    const QVariant text = textProperty(card.text());
    if (text.isValid()) {
        map.insert(AbstractContact::VCardProperty, text);
    }
    return map;
}

QVariant VCardContactMapping::contactProperty(const QByteArray &cardText, const QString &key)
{
    if (key == AbstractContact::VCardProperty) {
        return textProperty(cardText);
    }
    const auto &sources = keySources();
    const auto source = std::find_if(sources.cbegin(), sources.cend(), [&key](const KeySource &candidate) {
        return candidate.key == key;
    });
    if (source == sources.cend()) {
        return QVariant();
    }
    // Only the lines of the properties asked for are decoded; usually the decisive ones are enough.
    if (!source->decisive.isEmpty()) {
        const QVector<VCard::Property> decisive = VCardParser::properties(cardText, source->decisive);
        const QVariant value = source->value(fieldsOf(decisive));
        if (value.isValid()) {
            return value;
        }
    }
    const QVector<VCard::Property> properties = VCardParser::properties(cardText, source->names);
    return source->value(fieldsOf(properties));
}

QStringList VCardContactMapping::writableKeys()
{
    QStringList keys;
    for (const KeyRule &rule : keyRules()) {
        keys.append(rule.key);
    }
    return keys;
}

QByteArray VCardContactMapping::createCard(const QVariantMap &properties, const QString &uid, QString *problem)
{
    QString ignored;
    QString &refused = problem ? *problem : ignored;
    NewCard card;
    // The name first, then the e-mail addresses and phone numbers, each preferred one first.
    card.add(*keyRuleFor(AbstractContact::NameProperty), properties.value(AbstractContact::NameProperty));
    addPreferredAndAll(properties, AbstractContact::EmailProperty, AbstractContact::AllEmailsProperty, &card);
    addPreferredAndAll(properties, AbstractContact::PhoneNumberProperty, AbstractContact::AllPhoneNumbersProperty, &card);
    for (const KeyRule &rule : keyRules()) {
        const QVariant value = properties.value(rule.key);
        if (rule.rule.name == VCardSyntax::Fn || rule.rule.name == VCardSyntax::Email
            || rule.rule.name == VCardSyntax::Tel || isEmptyValue(value)) {
            continue;
        }
        QVariant written;
        if (!writerValue(rule.key, value, &written, &refused)) {
            return QByteArray();
        }
        card.add(rule, written);
    }
    VCardWriter::Refusal refusal;
    const QByteArray text = VCardWriter::createCard(uid, card.entries, &refusal);
    if (text.isEmpty()) {
        refused = refusal.entry < 0 ? RefusedUidProblem.arg(uid, refusal.reason)
                                    : RefusedValueProblem.arg(card.keys.at(refusal.entry), refusal.reason);
    }
    return text;
}

QByteArray VCardContactMapping::withProperty(const QByteArray &cardText, const QString &key, const QVariant &value,
                                             QString *problem)
{
    QString ignored;
    QString &refused = problem ? *problem : ignored;
    const KeyRule *const rule = keyRuleFor(key);
    if (!rule) {
        refused = UnwritableKeyProblem.arg(key);
        return QByteArray();
    }
    QVariant written;
    if (!writerValue(key, value, &written, &refused)) {
        return QByteArray();
    }
    VCardWriter::Refusal refusal;
    const QByteArray card = VCardWriter::withProperty(cardText, rule->rule, written, &refusal);
    if (card.isEmpty()) {
        refused = refusal.reason.isEmpty() ? NoCardProblem : RefusedValueProblem.arg(key, refusal.reason);
    }
    return card;
}
