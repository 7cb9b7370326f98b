#include "vcardwriter.h"

#include "vcard.h"
#include "vcardlinereader.h"
#include "vcardparser.h"
#include "vcardsyntax.h"

#include <abstractcontact.h>

#include <QBuffer>
#include <QImage>
#include <QUrl>
#include <QVector>

using Orvel::AbstractContact;

namespace {
const QByteArray Crlf = QByteArrayLiteral("\r\n");
const QByteArray Lf = QByteArrayLiteral("\n");
const QByteArray Cr = QByteArrayLiteral("\r");
const QByteArray Utf8CharsetParameter = QByteArrayLiteral(";CHARSET=UTF-8");
const QByteArray QuotedPrintableParameter = QByteArrayLiteral(";ENCODING=QUOTED-PRINTABLE");
const QString Version21 = QStringLiteral("2.1");
const QString Version30 = QStringLiteral("3.0");
const QString Version40 = QStringLiteral("4.0");
const QString PngDataUriPrefix = QStringLiteral("data:image/png;base64,");

/** How a contact key is stored in a card. */
enum class Shape {
    Single,    ///< one property; the first one is replaced
    Preferred, ///< the preferred one of several properties
    List,      ///< one property per value
    Joined,    ///< one property holding a comma-separated list of texts
};

/** What a property's value is, which decides how a value is checked and written. */
enum class Kind {
    Text,       ///< text, escaped
    Structured, ///< the first of ';'-separated text components; a replaced property's others are kept
    Uri,        ///< a URI, written as it is
    Date,       ///< a date, or a date and a time
    Picture,    ///< a QImage, written inline as PNG, or a QUrl
};

struct KeyRule {
    const QString &key;
    const QByteArray &name;
    Shape shape;
    Kind kind;
};

const KeyRule rules[] = {
    {AbstractContact::NameProperty, VCardSyntax::Fn, Shape::Single, Kind::Text},
    {AbstractContact::EmailProperty, VCardSyntax::Email, Shape::Preferred, Kind::Text},
    {AbstractContact::AllEmailsProperty, VCardSyntax::Email, Shape::List, Kind::Text},
    {AbstractContact::PhoneNumberProperty, VCardSyntax::Tel, Shape::Preferred, Kind::Text},
    {AbstractContact::AllPhoneNumbersProperty, VCardSyntax::Tel, Shape::List, Kind::Text},
    {AbstractContact::GroupsProperty, VCardSyntax::Categories, Shape::Joined, Kind::Text},
    {AbstractContact::PictureProperty, VCardSyntax::Photo, Shape::Single, Kind::Picture},
    {VCard::OrganizationProperty, VCardSyntax::Org, Shape::Single, Kind::Structured},
    {VCard::NoteProperty, VCardSyntax::Note, Shape::Single, Kind::Text},
    {VCard::BirthdayProperty, VCardSyntax::Bday, Shape::Single, Kind::Date},
    {VCard::NicknameProperty, VCardSyntax::Nickname, Shape::Single, Kind::Text},
    {VCard::TitleProperty, VCardSyntax::Title, Shape::Single, Kind::Text},
    {VCard::AllImppProperty, VCardSyntax::Impp, Shape::List, Kind::Uri},
};

const KeyRule *ruleFor(const QString &key)
{
    for (const KeyRule &rule : rules) {
        if (rule.key == key) {
            return &rule;
        }
    }
    return nullptr;
}

/** The card written into: its version and the line break that ends its lines. */
struct Target {
    QString version;
    QByteArray lineBreak;
};

/** One value ready to write: the parameters it needs and its text as it goes after the ':'. */
struct Encoded {
    QByteArray parameters;
    QString value;
};

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

/**
 * Whether @p text holds a control character no property value can hold: any but the tab,
 * and, unless @p lineBreaks are allowed (text values escape them), CR and LF too.
 */
bool hasControlCharacter(const QString &text, bool lineBreaks)
{
    for (const QChar c : text) {
        const ushort code = c.unicode();
        const bool lineBreak = code == '\n' || code == '\r';
        if ((code < 0x20 || code == 0x7f) && code != '\t' && !(lineBreaks && lineBreak)) {
            return true;
        }
    }
    return false;
}

/**
 * @p text escaped as a text value of @p version; in a list (@p inList) its commas too. 2.1
 * knows no "\\n": its line breaks are kept, as LF, for quoted-printable.
 */
QString escapedText(const QString &text, const QString &version, bool inList)
{
    if (version != Version21) {
        return VCardSyntax::escapeText(text);
    }
    QString result;
    result.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || (inList && c == QLatin1Char(','))) {
            result.append(QLatin1Char('\\'));
            result.append(c);
        } else if (c == QLatin1Char('\r')) {
            result.append(QLatin1Char('\n'));
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
        } else {
            result.append(c);
        }
    }
    return result;
}

/** The finished physical line(s) of one property, line breaks included. */
QByteArray propertyLine(const QByteArray &head, const Encoded &encoded, const Target &target)
{
    QByteArray parameters = encoded.parameters;
    if (target.version != Version21) {
        return VCardSyntax::fold(head + parameters, encoded.value.toUtf8(), target.lineBreak);
    }
    // 2.1 reads 7-bit text unless told otherwise, and holds line breaks only quoted-printable.
    if (!isAscii(encoded.value)) {
        parameters += Utf8CharsetParameter;
    }
    if (!encoded.value.contains(QLatin1Char('\n'))) {
        return VCardSyntax::fold(head + parameters, encoded.value.toUtf8(), target.lineBreak);
    }
    QString value = encoded.value;
    value.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray start = head + parameters + QuotedPrintableParameter + ':';
    // Soft breaks already keep the lines short; folding would put blanks into the value.
    return start + VCardSyntax::encodeQuotedPrintable(value.toUtf8(), target.lineBreak, start.size())
        + target.lineBreak;
}

/** PHOTO parameters and value for @p picture (a QImage or QUrl); false when it is neither. */
bool pictureValue(const QVariant &picture, const QString &version, Encoded *encoded)
{
    if (picture.userType() == QMetaType::QImage) {
        const QImage image = picture.value<QImage>();
        if (image.isNull()) {
            return false;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            return false;
        }
        const QString base64 = QString::fromLatin1(png.toBase64());
        if (version == Version40) {
            encoded->value = PngDataUriPrefix + base64;
        } else {
            encoded->parameters = version == Version21 ? QByteArrayLiteral(";ENCODING=BASE64;TYPE=PNG")
                                                       : QByteArrayLiteral(";ENCODING=b;TYPE=PNG");
            encoded->value = base64;
        }
        return true;
    }
    if (picture.userType() == QMetaType::QUrl) {
        const QUrl url = picture.toUrl();
        if (!url.isValid() || url.isEmpty()) {
            return false;
        }
        if (version != Version40) {
            encoded->parameters =
                version == Version21 ? QByteArrayLiteral(";VALUE=URL") : QByteArrayLiteral(";VALUE=uri");
        }
        // Percent-encoded: no control character, nor anything else a value cannot hold, is left.
        encoded->value = QString::fromUtf8(url.toEncoded());
        return true;
    }
    return false;
}

/**
 * @p value encoded as a @p kind value of @p target; false when such a property cannot hold
 * it. A Structured value keeps the components of @p previous, the property it replaces, after
 * its first.
 */
bool encode(Kind kind, const QVariant &value, const Target &target, const VCard::Property *previous, Encoded *encoded)
{
    if (kind == Kind::Picture) {
        return pictureValue(value, target.version, encoded);
    }
    if (!value.canConvert<QString>()) {
        return false;
    }
    const QString text = value.toString();
    if (kind == Kind::Uri || kind == Kind::Date) {
        // Written as they are, so nothing that would end the line may be in them.
        encoded->value = text;
        return kind == Kind::Uri ? !hasControlCharacter(text, false) : VCardSyntax::isDateValue(text);
    }
    if (hasControlCharacter(text, true)) {
        return false;
    }
    encoded->value = escapedText(text, target.version, false);
    if (kind == Kind::Structured && previous) {
        const QStringList components = previous->components(QLatin1Char(';'));
        for (int i = 1; i < components.size(); ++i) {
            encoded->value += QLatin1Char(';') + escapedText(components.at(i), target.version, false);
        }
    }
    return true;
}

/** The preference marker of @p version for the preferred e-mail address or phone number. */
QByteArray preferredParameter(const QString &version)
{
    if (version == Version40) {
        return QByteArrayLiteral(";PREF=1");
    }
    return version == Version30 ? QByteArrayLiteral(";TYPE=pref") : QByteArrayLiteral(";PREF");
}

/**
 * The lines for the non-empty @p values of @p rule, the first marked preferred when
 * @p preferFirst; false when one of them cannot be written.
 */
bool valueLines(const KeyRule &rule, const QByteArray &head, const QStringList &values, bool preferFirst,
                const Target &target, QByteArray *lines)
{
    lines->clear();
    for (const QString &value : values) {
        if (value.isEmpty()) {
            continue;
        }
        Encoded encoded;
        if (!encode(rule.kind, value, target, nullptr, &encoded)) {
            return false;
        }
        *lines += propertyLine(lines->isEmpty() && preferFirst ? head + preferredParameter(target.version) : head,
                               encoded, target);
    }
    return true;
}

/**
 * The lines that give @p rule the value @p value, with @p head ("GROUP.NAME;PARAMS") as the
 * start of each, replacing @p previous (null when added); false when @p value cannot be
 * written for this key. No lines for an empty list.
 */
bool linesFor(const KeyRule &rule, const QByteArray &head, const QVariant &value, const Target &target,
              const VCard::Property *previous, QByteArray *lines)
{
    switch (rule.shape) {
    case Shape::Single:
    case Shape::Preferred: {
        Encoded encoded;
        if (!encode(rule.kind, value, target, previous, &encoded)) {
            return false;
        }
        *lines = propertyLine(head, encoded, target);
        return true;
    }
    case Shape::List:
        return value.canConvert<QStringList>()
            && valueLines(rule, head, value.toStringList(), false, target, lines);
    case Shape::Joined: {
        if (!value.canConvert<QStringList>()) {
            return false;
        }
        QStringList items;
        const QStringList values = value.toStringList();
        for (const QString &item : values) {
            if (hasControlCharacter(item, true)) {
                return false;
            }
            if (!item.isEmpty()) {
                items.append(escapedText(item, target.version, true));
            }
        }
        *lines = items.isEmpty() ? QByteArray()
                                 : propertyLine(head, Encoded{QByteArray(), items.join(QLatin1Char(','))}, target);
        return true;
    }
    }
    return false;
}

/** The line break of the line ending at @p end of @p text: CR LF, LF or CR; CR CR LF is written as CR LF. */
QByteArray lineBreakBefore(const QByteArray &text, int end)
{
    const char last = end > 0 ? text.at(end - 1) : '\0';
    if (last == '\r') {
        return Cr;
    }
    if (last == '\n') {
        return end > 1 && text.at(end - 2) == '\r' ? Crlf : Lf;
    }
    return Crlf;
}

/** Whether @p value leaves its key out of a new card. */
bool isEmptyValue(const QVariant &value)
{
    return value.isNull() || (value.userType() == QMetaType::QString && value.toString().isEmpty());
}

/** One logical line of a card being edited. */
struct CardLine {
    VCardLineReader::Line line;
    VCard::Property property;
    bool isProperty = false;
};

/** The group, name and parameters of @p line, without the ENCODING, CHARSET and VALUE the new value decides. */
QByteArray keptHead(const CardLine &line, bool keepParameters)
{
    const VCard::Property &property = line.property;
    QByteArray head = property.group.isEmpty() ? property.name : property.group + '.' + property.name;
    if (!keepParameters) {
        return head;
    }
    static const QByteArrayList decided = {VCardSyntax::EncodingParameter, VCardSyntax::CharsetParameter,
                                           VCardSyntax::ValueParameter};
    const QByteArray kept = property.parameters.without(decided);
    return kept.isEmpty() ? head : head + ';' + kept;
}

QString comparable(const VCard::Property &property)
{
    return property.value.trimmed();
}
}

QStringList VCardWriter::writableKeys()
{
    QStringList keys;
    for (const KeyRule &rule : rules) {
        keys.append(rule.key);
    }
    return keys;
}

QByteArray VCardWriter::createCard(const QVariantMap &properties, const QString &uid)
{
    const Target target{Version40, Crlf};
    // UID is a URI in 4.0.
    if (hasControlCharacter(uid, false)) {
        return QByteArray();
    }
    QByteArray card = VCardSyntax::BeginCard + Crlf + VCardSyntax::Version + ':' + Version40.toLatin1() + Crlf;
    card += VCardSyntax::fold(VCardSyntax::Uid, uid.toUtf8(), Crlf);
    QByteArray lines;
    // FN is required in 4.0, even when empty.
    const QVariant name = properties.value(AbstractContact::NameProperty);
    if (!linesFor(*ruleFor(AbstractContact::NameProperty), VCardSyntax::Fn, isEmptyValue(name) ? QString() : name,
                  target, nullptr, &lines)) {
        return QByteArray();
    }
    card += lines;

    for (const auto &pair : {std::make_pair(AbstractContact::EmailProperty, AbstractContact::AllEmailsProperty),
                             std::make_pair(AbstractContact::PhoneNumberProperty,
                                            AbstractContact::AllPhoneNumbersProperty)}) {
        const QVariant preferred = properties.value(pair.first);
        const QVariant all = properties.value(pair.second);
        if ((!isEmptyValue(preferred) && !preferred.canConvert<QString>())
            || (!isEmptyValue(all) && !all.canConvert<QStringList>())) {
            return QByteArray();
        }
        QStringList values = all.toStringList();
        const QString preferredValue = isEmptyValue(preferred) ? QString() : preferred.toString();
        if (!preferredValue.isEmpty()) {
            values.removeAll(preferredValue);
            values.prepend(preferredValue);
        }
        const KeyRule &rule = *ruleFor(pair.second);
        if (!valueLines(rule, rule.name, values, !preferredValue.isEmpty(), target, &lines)) {
            return QByteArray();
        }
        card += lines;
    }

    for (const KeyRule &rule : rules) {
        if (rule.shape == Shape::Preferred || rule.name == VCardSyntax::Fn || rule.name == VCardSyntax::Email
            || rule.name == VCardSyntax::Tel || isEmptyValue(properties.value(rule.key))) {
            continue;
        }
        if (!linesFor(rule, rule.name, properties.value(rule.key), target, nullptr, &lines)) {
            return QByteArray();
        }
        card += lines;
    }
    card += VCardSyntax::EndCard + Crlf;
    return card;
}

QByteArray VCardWriter::withProperty(const QByteArray &cardText, const QString &key, const QVariant &value)
{
    const KeyRule *const rule = ruleFor(key);
    if (!rule) {
        return QByteArray();
    }

    // Find the first card's lines; everything around them is copied as it is.
    QVector<CardLine> lines;
    VCardLineReader reader(cardText, VCardParser::MaxLineLength);
    VCardLineReader::Line line;
    int begin = -1;
    int end = -1;
    QString version;
    while (reader.next(&line)) {
        CardLine cardLine{line, VCard::Property(), false};
        const QByteArray trimmed = line.text.trimmed();
        if (end < 0 && trimmed.compare(VCardSyntax::BeginCard, Qt::CaseInsensitive) == 0) {
            begin = lines.size();
        } else if (begin >= 0 && end < 0 && trimmed.compare(VCardSyntax::EndCard, Qt::CaseInsensitive) == 0) {
            end = lines.size();
        } else if (begin >= 0 && end < 0 && !line.tooLong) {
            QString problem;
            cardLine.isProperty = VCardParser::parseProperty(line.text, version, &cardLine.property, &problem);
            if (cardLine.isProperty && cardLine.property.name == VCardSyntax::Version) {
                version = cardLine.property.value.trimmed();
            }
        }
        lines.append(cardLine);
    }
    if (begin < 0 || end < 0) {
        return QByteArray();
    }
    if (version.isEmpty()) {
        version = Version30;
    }
    const Target target{version, lineBreakBefore(cardText, lines.at(begin).line.end)};

    QVector<int> matching;
    for (int i = begin + 1; i < end; ++i) {
        if (lines.at(i).isProperty && lines.at(i).property.name == rule->name) {
            matching.append(i);
        }
    }

    // Which lines go, and what is written where: replacements[i] replaces line i (empty: removed).
    QVector<QByteArray> replacements(lines.size());
    QVector<bool> replaced(lines.size(), false);
    QByteArray appended; // new lines before END:VCARD
    const bool remove = value.isNull();

    auto replaceFirst = [&](int index, bool keepParameters) -> bool {
        for (const int other : qAsConst(matching)) {
            if (other != index && rule->shape != Shape::Preferred && (remove || rule->shape == Shape::Joined)) {
                replaced[other] = true;
            }
        }
        replaced[index] = true;
        if (remove) {
            return true;
        }
        return linesFor(*rule, keptHead(lines.at(index), keepParameters), value, target, &lines.at(index).property,
                        &replacements[index]);
    };

    switch (rule->shape) {
    case Shape::Single:
    case Shape::Joined:
        if (!matching.isEmpty()) {
            if (!replaceFirst(matching.first(), rule->name != VCardSyntax::Photo)) {
                return QByteArray();
            }
        } else if (!remove && !linesFor(*rule, rule->name, value, target, nullptr, &appended)) {
            return QByteArray();
        }
        break;
    case Shape::Preferred: {
        int preferred = -1;
        int bestRank = 1000;
        for (const int index : qAsConst(matching)) {
            const int rank = lines.at(index).property.preferenceRank();
            if (rank < bestRank) {
                bestRank = rank;
                preferred = index;
            }
        }
        if (preferred >= 0) {
            if (!replaceFirst(preferred, true)) {
                return QByteArray();
            }
        } else if (!remove
                   && !linesFor(*rule, rule->name + preferredParameter(version), value, target, nullptr, &appended)) {
            return QByteArray();
        }
        break;
    }
    case Shape::List: {
        if (!remove && !value.canConvert<QStringList>()) {
            return QByteArray();
        }
        // Lines whose value stays are kept byte for byte; the others go; new values follow.
        QStringList wanted = remove ? QStringList() : value.toStringList();
        for (const int index : qAsConst(matching)) {
            const int at = wanted.indexOf(comparable(lines.at(index).property));
            if (at >= 0) {
                wanted.removeAt(at);
            } else {
                replaced[index] = true;
            }
        }
        QByteArray added;
        if (!valueLines(*rule, rule->name, wanted, false, target, &added)) {
            return QByteArray();
        }
        if (matching.isEmpty()) {
            appended = added;
        } else {
            const int last = matching.last();
            if (!replaced[last]) {
                // Keep the last line and put the new ones right after it.
                replacements[last] = cardText.mid(lines.at(last).line.start,
                                                  lines.at(last).line.end - lines.at(last).line.start);
                replaced[last] = true;
            }
            replacements[last] += added;
        }
        break;
    }
    }

    QByteArray result = cardText.left(lines.isEmpty() ? 0 : lines.first().line.start);
    result.reserve(cardText.size() + appended.size() + 256);
    for (int i = 0; i < lines.size(); ++i) {
        const VCardLineReader::Line &current = lines.at(i).line;
        if (i == end) {
            result += appended;
        }
        if (replaced.at(i)) {
            result += replacements.at(i);
        } else {
            result.append(cardText.constData() + current.start, current.end - current.start);
        }
    }
    return result;
}
