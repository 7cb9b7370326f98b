// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardwriter.h"

#include "vcard.h"
#include "vcardparser.h"
#include "vcardsyntax.h"

#include <qtcompat.h>

#include <algorithm>
#include <limits>

using Kind = VCardWriter::Kind;
using Rule = VCardWriter::Rule;
using Shape = VCardWriter::Shape;

namespace {
const QByteArray Crlf = QByteArrayLiteral("\r\n");
const QByteArray Lf = QByteArrayLiteral("\n");
const QByteArray Cr = QByteArrayLiteral("\r");
const QByteArray Utf8CharsetParameter = QByteArrayLiteral(";CHARSET=UTF-8");
const QByteArray QuotedPrintableParameter = QByteArrayLiteral(";ENCODING=QUOTED-PRINTABLE");
const QString Version21 = QStringLiteral("2.1");
const QString Version30 = QStringLiteral("3.0");
const QString Version40 = QStringLiteral("4.0");
const QLatin1String DataUriScheme("data:");
const QLatin1String Base64DataUriMarker(";base64");

const QString NotTextReason = QStringLiteral("is not a text");
const QString NotListReason = QStringLiteral("is not a list of texts");
const QString ControlCharacterReason = QStringLiteral("holds a control character");
const QString NotDateReason = QStringLiteral("is not a date");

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

/** The card an edit changes, as the parser reads it. */
struct EditedCard {
    VCardParser::CardLines lines;
    Target target;
};

/** Bytes [start, end) of the text edited, replaced by @p text; an insertion when start equals end. */
struct Splice {
    int start;
    int end;
    QByteArray text;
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

/** The media subtype of a "data:" URI header ("image/png;base64") as a TYPE value ("PNG"); empty when it has none fit for one. */
QByteArray mediaSubtype(QStringView header)
{
    const qsizetype semicolon = header.indexOf(QLatin1Char(';'));
    const QStringView mediaType = semicolon < 0 ? header : header.left(semicolon);
    const qsizetype slash = mediaType.indexOf(QLatin1Char('/'));
    const QStringView subtype = slash < 0 ? QStringView() : mediaType.mid(slash + 1);
    const bool fit = std::all_of(subtype.cbegin(), subtype.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('+')
            || c == QLatin1Char('.');
    });
    return fit ? subtype.toString().toUpper().toLatin1() : QByteArray();
}

/** The parameters and value of media URI @p uri in a card of @p version: 2.1 and 3.0 hold Base64 data inline. */
Encoded mediaValue(const QString &uri, const QString &version)
{
    if (version == Version40) {
        return {QByteArray(), uri};
    }
    const int comma = uri.indexOf(QLatin1Char(','));
    if (uri.startsWith(DataUriScheme, Qt::CaseInsensitive) && comma >= 0) {
        const QStringView header = QStringView(uri).mid(DataUriScheme.size(), comma - DataUriScheme.size());
        if (header.endsWith(Base64DataUriMarker, Qt::CaseInsensitive)) {
            const QByteArray subtype = mediaSubtype(header);
            QByteArray parameters = version == Version21 ? QByteArrayLiteral(";ENCODING=BASE64") : QByteArrayLiteral(";ENCODING=b");
            if (!subtype.isEmpty()) {
                parameters += ";TYPE=" + subtype;
            }
            return {parameters, uri.mid(comma + 1)};
        }
    }
    return {version == Version21 ? QByteArrayLiteral(";VALUE=URL") : QByteArrayLiteral(";VALUE=uri"), uri};
}

/**
 * @p value encoded as a @p kind value of @p target; false, with @p reason, when such a
 * property cannot hold it. A Structured value keeps the components of @p previous, the
 * property it replaces, after its first.
 */
bool encode(Kind kind, const QVariant &value, const Target &target, const VCard::Property *previous, Encoded *encoded,
            QString *reason)
{
    if (!value.canConvert<QString>()) {
        *reason = NotTextReason;
        return false;
    }
    const QString text = value.toString();
    switch (kind) {
    case Kind::Uri:
    case Kind::Media:
        // Written as they are, so nothing that would end the line may be in them.
        if (hasControlCharacter(text, false)) {
            *reason = ControlCharacterReason;
            return false;
        }
        *encoded = kind == Kind::Media ? mediaValue(text, target.version) : Encoded{QByteArray(), text};
        return true;
    case Kind::Date:
        if (!VCardSyntax::isDateValue(text)) {
            *reason = NotDateReason;
            return false;
        }
        encoded->value = text;
        return true;
    case Kind::Text:
    case Kind::Structured:
        break;
    }
    if (hasControlCharacter(text, true)) {
        *reason = ControlCharacterReason;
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

/** The preference marker of @p version for the preferred one of several properties. */
QByteArray preferredParameter(const QString &version)
{
    if (version == Version40) {
        return QByteArrayLiteral(";PREF=1");
    }
    return version == Version30 ? QByteArrayLiteral(";TYPE=pref") : QByteArrayLiteral(";PREF");
}

/** The lines for the non-empty @p values of @p rule; false, with @p reason, when one of them cannot be written. */
bool valueLines(const Rule &rule, const QByteArray &head, const QStringList &values, const Target &target,
                QByteArray *lines, QString *reason)
{
    lines->clear();
    for (const QString &value : values) {
        if (value.isEmpty()) {
            continue;
        }
        Encoded encoded;
        if (!encode(rule.kind, value, target, nullptr, &encoded, reason)) {
            return false;
        }
        *lines += propertyLine(head, encoded, target);
    }
    return true;
}

/**
 * The lines that give @p rule the value @p value, with @p head ("GROUP.NAME;PARAMS") as the
 * start of each, replacing @p previous (null when added); false, with @p reason, when
 * @p value cannot be written. No lines for an empty list.
 */
bool linesFor(const Rule &rule, const QByteArray &head, const QVariant &value, const Target &target,
              const VCard::Property *previous, QByteArray *lines, QString *reason)
{
    if (rule.shape == Shape::Single || rule.shape == Shape::Preferred) {
        Encoded encoded;
        if (!encode(rule.kind, value, target, previous, &encoded, reason)) {
            return false;
        }
        *lines = propertyLine(head, encoded, target);
        return true;
    }
    if (!value.canConvert<QStringList>()) {
        *reason = NotListReason;
        return false;
    }
    if (rule.shape == Shape::List) {
        return valueLines(rule, head, value.toStringList(), target, lines, reason);
    }
    QStringList items;
    const QStringList values = value.toStringList();
    for (const QString &item : values) {
        if (hasControlCharacter(item, true)) {
            *reason = ControlCharacterReason;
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

/** Whether @p value leaves its property out of a new card. */
bool isEmptyValue(const QVariant &value)
{
    return QtCompat::isNull(value) || (value.userType() == QMetaType::QString && value.toString().isEmpty());
}

/** The group, name and, if @p keepParameters, the parameters of @p property, without the ENCODING, CHARSET and VALUE a new value decides. */
QByteArray keptHead(const VCard::Property &property, bool keepParameters)
{
    const QByteArray head = property.group.isEmpty() ? property.name : property.group + '.' + property.name;
    if (!keepParameters) {
        return head;
    }
    static const QByteArrayList decided = {VCardSyntax::EncodingParameter, VCardSyntax::CharsetParameter,
                                           VCardSyntax::ValueParameter};
    const QByteArray kept = property.parameters.without(decided);
    return kept.isEmpty() ? head : head + ';' + kept;
}

/** The first whole card of @p text; false when it holds none. */
bool readCard(const QByteArray &text, EditedCard *card)
{
    if (!VCardParser::firstCard(text, &card->lines)) {
        return false;
    }
    const QString &version = card->lines.version;
    card->target = Target{version.isEmpty() ? Version30 : version, lineBreakBefore(text, card->lines.bodyStart)};
    return true;
}

/** The indexes of the property lines of @p card named @p name. */
QVector<int> linesNamed(const EditedCard &card, const QByteArray &name)
{
    QVector<int> matching;
    for (int i = 0; i < card.lines.properties.size(); ++i) {
        if (card.lines.properties.at(i).property.name == name) {
            matching.append(i);
        }
    }
    return matching;
}

/** Removes property line @p index of @p card. */
void removeLine(const EditedCard &card, int index, QVector<Splice> *splices)
{
    const VCardParser::PropertyLine &line = card.lines.properties.at(index);
    splices->append({line.start, line.end, QByteArray()});
}

/** Replaces property line @p index of @p card by the lines that give @p rule the value @p value. */
bool replaceLine(const EditedCard &card, const Rule &rule, int index, const QVariant &value,
                 QVector<Splice> *splices, QString *reason)
{
    const VCardParser::PropertyLine &line = card.lines.properties.at(index);
    // The parameters of media data describe the old data: type, encoding, size.
    const QByteArray head = keptHead(line.property, rule.kind != Kind::Media);
    QByteArray lines;
    if (!linesFor(rule, head, value, card.target, &line.property, &lines, reason)) {
        return false;
    }
    splices->append({line.start, line.end, lines});
    return true;
}

/** Inserts the lines that give @p rule the value @p value, each starting with @p head, at offset @p at. */
bool insertLines(const EditedCard &card, const Rule &rule, const QByteArray &head, const QVariant &value, int at,
                 QVector<Splice> *splices, QString *reason)
{
    QByteArray lines;
    if (!linesFor(rule, head, value, card.target, nullptr, &lines, reason)) {
        return false;
    }
    splices->append({at, at, lines});
    return true;
}

/** A Single or Joined edit: the first property replaced, the others of a Joined one or of a removal removed. */
bool editFirst(const EditedCard &card, const Rule &rule, const QVariant &value, QVector<Splice> *splices,
               QString *reason)
{
    const QVector<int> matching = linesNamed(card, rule.name);
    if (matching.isEmpty()) {
        return QtCompat::isNull(value) || insertLines(card, rule, rule.name, value, card.lines.end, splices, reason);
    }
    for (int i = 1; i < matching.size(); ++i) {
        if (QtCompat::isNull(value) || rule.shape == Shape::Joined) {
            removeLine(card, matching.at(i), splices);
        }
    }
    if (QtCompat::isNull(value)) {
        removeLine(card, matching.first(), splices);
        return true;
    }
    return replaceLine(card, rule, matching.first(), value, splices, reason);
}

/** A Preferred edit: the preferred property (PREF, TYPE=pref) replaced or removed, the others kept. */
bool editPreferred(const EditedCard &card, const Rule &rule, const QVariant &value, QVector<Splice> *splices,
                   QString *reason)
{
    int preferred = -1;
    int bestRank = std::numeric_limits<int>::max();
    for (const int index : linesNamed(card, rule.name)) {
        const int rank = card.lines.properties.at(index).property.preferenceRank();
        if (rank < bestRank) {
            bestRank = rank;
            preferred = index;
        }
    }
    if (preferred < 0) {
        return QtCompat::isNull(value)
            || insertLines(card, rule, rule.name + preferredParameter(card.target.version), value, card.lines.end,
                           splices, reason);
    }
    if (QtCompat::isNull(value)) {
        removeLine(card, preferred, splices);
        return true;
    }
    return replaceLine(card, rule, preferred, value, splices, reason);
}

/** A List edit: lines whose value stays are kept byte for byte, the others go, new values follow the last. */
bool editList(const EditedCard &card, const Rule &rule, const QVariant &value, QVector<Splice> *splices,
              QString *reason)
{
    if (!QtCompat::isNull(value) && !value.canConvert<QStringList>()) {
        *reason = NotListReason;
        return false;
    }
    QStringList wanted = QtCompat::isNull(value) ? QStringList() : value.toStringList();
    const QVector<int> matching = linesNamed(card, rule.name);
    for (const int index : matching) {
        const int at = wanted.indexOf(card.lines.properties.at(index).property.value.trimmed());
        if (at >= 0) {
            wanted.removeAt(at);
        } else {
            removeLine(card, index, splices);
        }
    }
    const int at = matching.isEmpty() ? card.lines.end : card.lines.properties.at(matching.last()).end;
    return insertLines(card, rule, rule.name, wanted, at, splices, reason);
}

/** @p text with @p splices, none overlapping another, made. */
QByteArray spliced(const QByteArray &text, QVector<Splice> splices)
{
    // An insertion goes before a replacement starting where it does.
    std::sort(splices.begin(), splices.end(), [](const Splice &a, const Splice &b) {
        return a.start < b.start || (a.start == b.start && a.end < b.end);
    });
    int added = 0;
    for (const Splice &splice : qAsConst(splices)) {
        added += splice.text.size();
    }
    QByteArray result;
    result.reserve(text.size() + added);
    int at = 0;
    for (const Splice &splice : qAsConst(splices)) {
        result.append(text.constData() + at, splice.start - at);
        result += splice.text;
        at = splice.end;
    }
    result.append(text.constData() + at, text.size() - at);
    return result;
}
}

QByteArray VCardWriter::createCard(const QString &uid, const QVector<Entry> &entries, Refusal *refusal)
{
    Refusal ignored;
    Refusal &refused = refusal ? *refusal : ignored;
    refused = Refusal();
    const Target target{Version40, Crlf};
    QByteArray card = VCardSyntax::BeginCard + Crlf + VCardSyntax::Version + ':' + Version40.toLatin1() + Crlf;
    QByteArray lines;
    // UID is a URI in 4.0.
    if (!linesFor({VCardSyntax::Uid, Shape::Single, Kind::Uri}, VCardSyntax::Uid, uid, target, nullptr, &lines,
                  &refused.reason)) {
        return QByteArray();
    }
    card += lines;
    const bool named = std::any_of(entries.cbegin(), entries.cend(), [](const Entry &entry) {
        return entry.rule.name == VCardSyntax::Fn && !isEmptyValue(entry.value);
    });
    if (!named) {
        card += propertyLine(VCardSyntax::Fn, Encoded(), target);
    }
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        if (isEmptyValue(entry.value)) {
            continue;
        }
        const QByteArray head =
            entry.rule.shape == Shape::Preferred ? entry.rule.name + preferredParameter(Version40) : entry.rule.name;
        if (!linesFor(entry.rule, head, entry.value, target, nullptr, &lines, &refused.reason)) {
            refused.entry = i;
            return QByteArray();
        }
        card += lines;
    }
    card += VCardSyntax::EndCard + Crlf;
    return card;
}

QByteArray VCardWriter::withProperty(const QByteArray &cardText, const Rule &rule, const QVariant &value,
                                     Refusal *refusal)
{
    Refusal ignored;
    Refusal &refused = refusal ? *refusal : ignored;
    refused = Refusal();
    EditedCard card;
    if (!readCard(cardText, &card)) {
        return QByteArray();
    }
    QVector<Splice> splices;
    bool edited = false;
    switch (rule.shape) {
    case Shape::Single:
    case Shape::Joined:
        edited = editFirst(card, rule, value, &splices, &refused.reason);
        break;
    case Shape::Preferred:
        edited = editPreferred(card, rule, value, &splices, &refused.reason);
        break;
    case Shape::List:
        edited = editList(card, rule, value, &splices, &refused.reason);
        break;
    }
    return edited ? spliced(cardText, splices) : QByteArray();
}

QByteArray VCardWriter::withUid(const QByteArray &cardText, const QString &uid, Refusal *refusal)
{
    Refusal ignored;
    Refusal &refused = refusal ? *refusal : ignored;
    refused = Refusal();
    EditedCard card;
    if (!readCard(cardText, &card)) {
        return QByteArray();
    }
    // UID is a URI in 4.0 and text before.
    const Rule rule{VCardSyntax::Uid, Shape::Single, card.target.version == Version40 ? Kind::Uri : Kind::Text};
    const QVector<int> uids = linesNamed(card, VCardSyntax::Uid);
    const QVector<int> versions = linesNamed(card, VCardSyntax::Version);
    // A new UID goes right after VERSION, which a reader looks for first.
    const int at = versions.isEmpty() ? card.lines.bodyStart : card.lines.properties.at(versions.first()).end;
    QVector<Splice> splices;
    const bool edited = uids.isEmpty() ? insertLines(card, rule, rule.name, uid, at, &splices, &refused.reason)
                                       : replaceLine(card, rule, uids.first(), uid, &splices, &refused.reason);
    return edited ? spliced(cardText, splices) : QByteArray();
}
