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
const QString Version21 = QStringLiteral("2.1");
const QString Version30 = QStringLiteral("3.0");
const QString Version40 = QStringLiteral("4.0");

/** How a contact key is stored in a card. */
enum class Shape {
    Single,    ///< one property; the first one is replaced
    Preferred, ///< the preferred one of several properties
    List,      ///< one property per value
    Joined,    ///< one property holding a comma-separated list
};

struct KeyRule {
    const QString &key;
    const QByteArray &name;
    Shape shape;
    bool text;
};

const KeyRule rules[] = {
    {AbstractContact::NameProperty, VCardSyntax::Fn, Shape::Single, true},
    {AbstractContact::EmailProperty, VCardSyntax::Email, Shape::Preferred, true},
    {AbstractContact::AllEmailsProperty, VCardSyntax::Email, Shape::List, true},
    {AbstractContact::PhoneNumberProperty, VCardSyntax::Tel, Shape::Preferred, true},
    {AbstractContact::AllPhoneNumbersProperty, VCardSyntax::Tel, Shape::List, true},
    {AbstractContact::GroupsProperty, VCardSyntax::Categories, Shape::Joined, true},
    {AbstractContact::PictureProperty, VCardSyntax::Photo, Shape::Single, false},
    {VCard::OrganizationProperty, VCardSyntax::Org, Shape::Single, true},
    {VCard::NoteProperty, VCardSyntax::Note, Shape::Single, true},
    {VCard::BirthdayProperty, VCardSyntax::Bday, Shape::Single, false},
    {VCard::NicknameProperty, VCardSyntax::Nickname, Shape::Single, true},
    {VCard::TitleProperty, VCardSyntax::Title, Shape::Single, true},
    {VCard::AllImppProperty, VCardSyntax::Impp, Shape::List, false},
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

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

/** The finished physical line(s) of one property, line breaks included. */
QByteArray propertyLine(const QByteArray &head, const QString &value, bool text, const QString &version,
                        const QByteArray &lineBreak)
{
    if (!text) {
        return VCardSyntax::fold(head, value.toUtf8(), lineBreak);
    }
    if (version != Version21) {
        return VCardSyntax::fold(head, VCardSyntax::escapeText(value).toUtf8(), lineBreak);
    }
    // 2.1 knows no "\n" escape: line breaks need quoted-printable, other characters a charset.
    QString escaped = value;
    escaped.replace(QLatin1Char(';'), QLatin1String("\\;"));
    QByteArray parameters;
    if (!isAscii(value)) {
        parameters += ";CHARSET=UTF-8";
    }
    if (value.contains(QLatin1Char('\n'))) {
        escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        escaped.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        parameters += ";ENCODING=QUOTED-PRINTABLE";
        const QByteArray start = head + parameters + ':';
        // Soft breaks already keep the lines short; folding would put blanks into the value.
        return start + VCardSyntax::encodeQuotedPrintable(escaped.toUtf8(), lineBreak, start.size()) + lineBreak;
    }
    return VCardSyntax::fold(head + parameters, escaped.toUtf8(), lineBreak);
}

/** PHOTO parameters and value for @p picture (a QImage or QUrl); false when it is neither. */
bool pictureValue(const QVariant &picture, const QString &version, QByteArray *parameters, QString *value)
{
    if (picture.canConvert<QImage>() && picture.userType() == QMetaType::QImage) {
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
            *value = QLatin1String("data:image/png;base64,") + base64;
        } else {
            *parameters = version == Version21 ? QByteArrayLiteral(";ENCODING=BASE64;TYPE=PNG")
                                               : QByteArrayLiteral(";ENCODING=b;TYPE=PNG");
            *value = base64;
        }
        return true;
    }
    if (picture.userType() == QMetaType::QUrl) {
        const QUrl url = picture.toUrl();
        if (!url.isValid() || url.isEmpty()) {
            return false;
        }
        if (version != Version40) {
            *parameters = version == Version21 ? QByteArrayLiteral(";VALUE=URL") : QByteArrayLiteral(";VALUE=uri");
        }
        *value = QString::fromUtf8(url.toEncoded());
        return true;
    }
    return false;
}

/** The preference marker of @p version for the preferred e-mail address or phone number. */
QByteArray preferredParameter(const QString &version)
{
    if (version == Version40) {
        return QByteArrayLiteral(";PREF=1");
    }
    return version == Version30 ? QByteArrayLiteral(";TYPE=pref") : QByteArrayLiteral(";PREF");
}

/** The lines for @p values of @p rule; the first marked preferred when @p preferFirst. */
QByteArray valueLines(const KeyRule &rule, const QByteArray &head, const QStringList &values, bool preferFirst,
                      const QString &version, const QByteArray &lineBreak)
{
    QByteArray lines;
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray lineHead = preferFirst && i == 0 ? head + preferredParameter(version) : head;
        lines += propertyLine(lineHead, values.at(i), rule.text, version, lineBreak);
    }
    return lines;
}

QString joinedGroups(const QStringList &groups)
{
    QStringList escaped;
    for (const QString &group : groups) {
        QString name = group;
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        name.replace(QLatin1Char(','), QLatin1String("\\,"));
        escaped.append(name);
    }
    return escaped.join(QLatin1Char(','));
}

/**
 * The lines that give @p rule the value @p value, with @p head ("GROUP.NAME;PARAMS") as the
 * start of each; false when @p value cannot be written for this key.
 */
bool linesFor(const KeyRule &rule, const QByteArray &head, const QVariant &value, const QString &version,
              const QByteArray &lineBreak, QByteArray *lines)
{
    switch (rule.shape) {
    case Shape::Single:
        if (rule.name == VCardSyntax::Photo) {
            QByteArray parameters;
            QString photo;
            if (!pictureValue(value, version, &parameters, &photo)) {
                return false;
            }
            *lines = propertyLine(head + parameters, photo, false, version, lineBreak);
            return true;
        }
        if (!value.canConvert<QString>()) {
            return false;
        }
        *lines = propertyLine(head, value.toString(), rule.text, version, lineBreak);
        return true;
    case Shape::Preferred:
        if (!value.canConvert<QString>()) {
            return false;
        }
        *lines = propertyLine(head, value.toString(), rule.text, version, lineBreak);
        return true;
    case Shape::List:
        if (!value.canConvert<QStringList>()) {
            return false;
        }
        *lines = valueLines(rule, head, value.toStringList(), false, version, lineBreak);
        return true;
    case Shape::Joined:
        if (!value.canConvert<QStringList>()) {
            return false;
        }
        *lines = propertyLine(head, joinedGroups(value.toStringList()), false, version, lineBreak);
        return true;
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

/** One logical line of a card being edited. */
struct CardLine {
    VCardLineReader::Line line;
    VCard::Property property;
    bool isProperty = false;
};

/** The group, name and parameters of @p line, without the ENCODING, CHARSET and VALUE the new value decides. */
QByteArray keptHead(const CardLine &line, bool keepParameters)
{
    const QByteArray &text = line.line.text;
    QByteArray head = line.property.group.isEmpty() ? line.property.name : line.property.group + '.' + line.property.name;
    if (!keepParameters) {
        return head;
    }
    int nameEnd = 0;
    while (nameEnd < text.size() && text.at(nameEnd) != ';' && text.at(nameEnd) != ':') {
        ++nameEnd;
    }
    bool quoted = false;
    int start = nameEnd + 1;
    for (int i = nameEnd + 1; i < text.size() && text.at(nameEnd) == ';'; ++i) {
        const char c = text.at(i);
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted || (c != ';' && c != ':')) {
            continue;
        }
        const QByteArray parameter = text.mid(start, i - start);
        const QByteArray name = parameter.left(parameter.indexOf('=')).trimmed().toUpper();
        const QByteArray bare = parameter.trimmed().toUpper();
        const bool decided = name == VCardSyntax::EncodingParameter || name == VCardSyntax::CharsetParameter
            || name == VCardSyntax::ValueParameter || bare == "QUOTED-PRINTABLE" || bare == "BASE64"
            || bare == "8BIT" || bare == "7BIT";
        if (!decided && !parameter.isEmpty()) {
            head += ';' + parameter;
        }
        start = i + 1;
        if (c == ':') {
            break;
        }
    }
    return head;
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
    QByteArray card = VCardSyntax::BeginCard + Crlf + VCardSyntax::Version + ':' + Version40.toLatin1() + Crlf;
    QString cleanUid = uid;
    cleanUid.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    card += VCardSyntax::fold(VCardSyntax::Uid, cleanUid.toUtf8(), Crlf);
    // FN is required in 4.0, even when empty.
    card += propertyLine(VCardSyntax::Fn, properties.value(AbstractContact::NameProperty).toString(), true, Version40,
                         Crlf);

    for (const auto &pair : {std::make_pair(AbstractContact::EmailProperty, AbstractContact::AllEmailsProperty),
                             std::make_pair(AbstractContact::PhoneNumberProperty,
                                            AbstractContact::AllPhoneNumbersProperty)}) {
        const QString preferred = properties.value(pair.first).toString();
        QStringList values = properties.value(pair.second).toStringList();
        if (!preferred.isEmpty()) {
            values.removeAll(preferred);
            values.prepend(preferred);
        }
        const KeyRule &rule = *ruleFor(pair.second);
        card += valueLines(rule, rule.name, values, !preferred.isEmpty(), Version40, Crlf);
    }

    for (const KeyRule &rule : rules) {
        if (rule.shape == Shape::Preferred || rule.name == VCardSyntax::Fn || rule.name == VCardSyntax::Email
            || rule.name == VCardSyntax::Tel || !properties.contains(rule.key)) {
            continue;
        }
        QByteArray lines;
        if (linesFor(rule, rule.name, properties.value(rule.key), Version40, Crlf, &lines)) {
            card += lines;
        }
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
    const QByteArray lineBreak = lineBreakBefore(cardText, lines.at(begin).line.end);
    if (version.isEmpty()) {
        version = Version30;
    }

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
        return linesFor(*rule, keptHead(lines.at(index), keepParameters), value, version, lineBreak,
                        &replacements[index]);
    };

    switch (rule->shape) {
    case Shape::Single:
    case Shape::Joined:
        if (!matching.isEmpty()) {
            if (!replaceFirst(matching.first(), rule->name != VCardSyntax::Photo)) {
                return QByteArray();
            }
        } else if (!remove && !linesFor(*rule, rule->name, value, version, lineBreak, &appended)) {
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
        } else if (!remove) {
            if (!value.canConvert<QString>()) {
                return QByteArray();
            }
            appended = propertyLine(rule->name + preferredParameter(version), value.toString(), rule->text, version,
                                    lineBreak);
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
        wanted.removeAll(QString());
        const QByteArray added = valueLines(*rule, rule->name, wanted, false, version, lineBreak);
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
