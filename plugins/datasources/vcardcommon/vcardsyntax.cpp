// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardsyntax.h"

#include <QDate>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtEndian>

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>

const QByteArray VCardSyntax::BeginCard = QByteArrayLiteral("BEGIN:VCARD");
const QByteArray VCardSyntax::EndCard = QByteArrayLiteral("END:VCARD");
const QByteArray VCardSyntax::Version = QByteArrayLiteral("VERSION");
const QByteArray VCardSyntax::Fn = QByteArrayLiteral("FN");
const QByteArray VCardSyntax::N = QByteArrayLiteral("N");
const QByteArray VCardSyntax::Org = QByteArrayLiteral("ORG");
const QByteArray VCardSyntax::Email = QByteArrayLiteral("EMAIL");
const QByteArray VCardSyntax::Tel = QByteArrayLiteral("TEL");
const QByteArray VCardSyntax::Photo = QByteArrayLiteral("PHOTO");
const QByteArray VCardSyntax::Categories = QByteArrayLiteral("CATEGORIES");
const QByteArray VCardSyntax::Uid = QByteArrayLiteral("UID");
const QByteArray VCardSyntax::Note = QByteArrayLiteral("NOTE");
const QByteArray VCardSyntax::Bday = QByteArrayLiteral("BDAY");
const QByteArray VCardSyntax::Nickname = QByteArrayLiteral("NICKNAME");
const QByteArray VCardSyntax::Title = QByteArrayLiteral("TITLE");
const QByteArray VCardSyntax::Impp = QByteArrayLiteral("IMPP");
const QByteArray VCardSyntax::TypeParameter = QByteArrayLiteral("TYPE");
const QByteArray VCardSyntax::PrefParameter = QByteArrayLiteral("PREF");
const QByteArray VCardSyntax::EncodingParameter = QByteArrayLiteral("ENCODING");
const QByteArray VCardSyntax::CharsetParameter = QByteArrayLiteral("CHARSET");
const QByteArray VCardSyntax::ValueParameter = QByteArrayLiteral("VALUE");
const QByteArray VCardSyntax::QuotedPrintable = QByteArrayLiteral("QUOTED-PRINTABLE");

namespace {
constexpr int MaxFoldedLine = 75;
constexpr int MaxQuotedPrintableLine = 73; // leaves room for "=XX" and the soft break "="

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

/**
 * @p bytes as Latin-1, up to the first NUL byte as Qt 5 reads a QByteArray; Qt 6 reads past
 * it, and the text must not depend on the Qt it was built with.
 */
QString latin1Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

// A charset reads as Qt 5's QTextCodec reads it, whichever Qt the library is built with, so
// that a card keeps its text: through ICU's converter under ICU's MIME (else IANA) name for
// the charset, but for the names of the two tables below, and for UTF-8, UTF-16 and UTF-32,
// which Qt reads itself, as written out here.

struct CharsetAlias {
    const char *alias;
    const char *name;
};

// Names that ICU gives no MIME or IANA name but that name a charset all the same.
constexpr CharsetAlias ExtraCharsetAliases[] = {
    {"windows-874", "TIS-620"}, {"windows-874-2000", "TIS-620"}, {"MS874", "TIS-620"}, {"x-windows-874", "TIS-620"},
    {"ISO 8859-11", "TIS-620"}, {"CP949", "windows-949"},        {"Apple Roman", "macintosh"},
};

// Korean and simplified Chinese text is read through the superset that Windows writes it in.
constexpr CharsetAlias CharsetSupersets[] = {
    {"EUC-KR", "windows-949"}, {"KSC_5601", "windows-949"}, {"cp1363", "windows-949"},
    {"GB2312", "GBK"},         {"GB_2312-80", "GBK"},
};

enum class ByteOrder { Detect, LittleEndian, BigEndian };

/** How decodeText() reads a charset: through an ICU converter, or as one of the Unicode forms. */
struct Charset {
    enum Kind { Unknown, Icu, Utf8, Utf16, Utf32 };
    Kind kind = Unknown;
    const char *icuName = nullptr; ///< the converter's name, for Icu
    ByteOrder order = ByteOrder::Detect; ///< for Utf16 and Utf32
};

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

Converter openConverter(const char *name)
{
    UErrorCode error = U_ZERO_ERROR;
    UConverter *const converter = ucnv_open(name, &error);
    return Converter(U_SUCCESS(error) ? converter : nullptr, &ucnv_close);
}

const char *standardCharsetName(const char *alias)
{
    for (const char *standard : {"MIME", "IANA"}) {
        UErrorCode error = U_ZERO_ERROR;
        const char *const name = ucnv_getStandardName(alias, standard, &error);
        if (U_SUCCESS(error) && name) {
            return name;
        }
    }
    return nullptr;
}

/** The name @p alias has in @p table, compared as ICU compares charset names; null when none. */
template<std::size_t Size>
const char *lookUp(const char *alias, const CharsetAlias (&table)[Size])
{
    const auto found = std::find_if(std::begin(table), std::end(table), [alias](const CharsetAlias &entry) {
        return ucnv_compareNames(entry.alias, alias) == 0;
    });
    return found == std::end(table) ? nullptr : found->name;
}

Charset findCharset(const QByteArray &alias)
{
    const char *name = standardCharsetName(alias.constData());
    if (!name) {
        name = lookUp(alias.constData(), ExtraCharsetAliases);
    }
    if (!name) {
        return {};
    }
    if (const char *const superset = lookUp(name, CharsetSupersets)) {
        name = superset;
    }
    static const struct {
        const char *name;
        Charset::Kind kind;
        ByteOrder order;
    } unicodeForms[] = {
        {"UTF-8", Charset::Utf8, ByteOrder::Detect},
        {"UTF-16", Charset::Utf16, ByteOrder::Detect},
        {"UTF-16LE", Charset::Utf16, ByteOrder::LittleEndian},
        {"UTF-16BE", Charset::Utf16, ByteOrder::BigEndian},
        {"UTF-32", Charset::Utf32, ByteOrder::Detect},
        {"UTF-32LE", Charset::Utf32, ByteOrder::LittleEndian},
        {"UTF-32BE", Charset::Utf32, ByteOrder::BigEndian},
    };
    for (const auto &form : unicodeForms) {
        if (std::strcmp(form.name, name) == 0) {
            return {form.kind, nullptr, form.order};
        }
    }
    // Standard names ICU lists may still lack a converter in the ICU data installed.
    return openConverter(name) ? Charset{Charset::Icu, name, ByteOrder::Detect} : Charset{};
}

/**
 * @p bytes through @p converter; false when the converter reported an error. With @p flush
 * false, an incomplete character at the end is left out.
 */
bool convert(UConverter *converter, const QByteArray &bytes, bool flush, QString *text)
{
    QString result(bytes.size() + 1, Qt::Uninitialized);
    const char *source = bytes.constData();
    const char *const sourceEnd = source + bytes.size();
    int length = 0;
    for (;;) {
        auto *const start = reinterpret_cast<UChar *>(result.data());
        UChar *target = start + length;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, start + result.size(), &source, sourceEnd, nullptr, flush, &error);
        length = int(target - start);
        if (error != U_BUFFER_OVERFLOW_ERROR) {
            result.truncate(length);
            *text = result;
            return U_SUCCESS(error);
        }
        result.resize(result.size() * 2);
    }
}

QString decodeWithIcu(const char *name, const QByteArray &bytes)
{
    const Converter converter = openConverter(name);
    if (!converter) {
        return latin1Text(bytes);
    }
    // A "?" substitute makes ICU write U+FFFD for every byte without a character: its
    // default for some single-byte charsets is U+001A, a control character.
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setSubstChars(converter.get(), "?", 1, &error);
    QString text;
    convert(converter.get(), bytes, false, &text);
    return text;
}

/** @p bytes as text when they are valid UTF-8; a byte order mark stays in the text. */
bool decodeStrictUtf8(const QByteArray &bytes, QString *text)
{
    const Converter converter = openConverter("UTF-8");
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    return U_SUCCESS(error) && convert(converter.get(), bytes, true, text);
}

/** The unit at @p data, in @p order. */
template<typename Unit>
Unit unitAt(const char *data, ByteOrder order)
{
    return order == ByteOrder::BigEndian ? qFromBigEndian<Unit>(data) : qFromLittleEndian<Unit>(data);
}

/**
 * The byte order of the UTF-16 or UTF-32 units of @p bytes, and the offset of their first
 * unit: a byte order mark is left out. Without one the units are in @p order, else in
 * the machine's own order.
 */
template<typename Unit>
ByteOrder unitOrder(const QByteArray &bytes, ByteOrder order, int *start)
{
    *start = 0;
    if (bytes.size() < int(sizeof(Unit))) {
        return order;
    }
    const ByteOrder orders[] = {ByteOrder::LittleEndian, ByteOrder::BigEndian};
    for (const ByteOrder candidate : orders) {
        if ((order == ByteOrder::Detect || order == candidate) && unitAt<Unit>(bytes.constData(), candidate) == 0xfeff) {
            *start = int(sizeof(Unit));
            return candidate;
        }
    }
    if (order != ByteOrder::Detect) {
        return order;
    }
    return QSysInfo::ByteOrder == QSysInfo::BigEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
}

/** UTF-16 @p bytes in @p order; lone surrogates are kept, an odd last byte is left out. */
QString decodeUtf16(const QByteArray &bytes, ByteOrder order)
{
    int i = 0;
    order = unitOrder<quint16>(bytes, order, &i);
    QString text;
    text.reserve(bytes.size() / 2);
    for (; i + 1 < bytes.size(); i += 2) {
        text.append(QChar(unitAt<quint16>(bytes.constData() + i, order)));
    }
    return text;
}

/** UTF-32 @p bytes in @p order; an incomplete last unit is left out. */
QString decodeUtf32(const QByteArray &bytes, ByteOrder order)
{
    int i = 0;
    order = unitOrder<quint32>(bytes, order, &i);
    QString text;
    text.reserve(bytes.size() / 4);
    for (; i + 3 < bytes.size(); i += 4) {
        const quint32 codePoint = unitAt<quint32>(bytes.constData() + i, order);
        if (QChar::requiresSurrogates(codePoint) && codePoint <= QChar::LastValidCodePoint) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(codePoint <= 0xffff ? QChar(codePoint) : QChar(QChar::ReplacementCharacter));
        }
    }
    return text;
}

QString decode(const Charset &charset, const QByteArray &bytes)
{
    switch (charset.kind) {
    case Charset::Icu:
        return decodeWithIcu(charset.icuName, bytes);
    case Charset::Utf8:
        // Read leniently as named: a leading byte order mark goes, invalid bytes become U+FFFD.
        return QString::fromUtf8(bytes.constData(), bytes.size());
    case Charset::Utf16:
        return decodeUtf16(bytes, charset.order);
    case Charset::Utf32:
        return decodeUtf32(bytes, charset.order);
    case Charset::Unknown:
        break;
    }
    return latin1Text(bytes);
}
}

QString VCardSyntax::unescapeText(const QString &text)
{
    if (!text.contains(QLatin1Char('\\'))) {
        return text;
    }
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            result.append(c);
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n') || next == QLatin1Char('N')) {
            result.append(QLatin1Char('\n'));
        } else {
            // "\,", "\;", "\\" and, leniently, any other escaped character stand for themselves.
            result.append(next);
        }
    }
    return result;
}

QString VCardSyntax::escapeText(const QString &text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            result.append(QLatin1Char('\\'));
            result.append(c);
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // A reader ends a line at a CR as at an LF: neither may stay raw.
            result.append(QLatin1String("\\n"));
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
        } else {
            result.append(c);
        }
    }
    return result;
}

QStringList VCardSyntax::splitUnescaped(const QString &text, QChar separator)
{
    QStringList parts;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == separator) {
            parts.append(unescapeText(text.mid(start, i - start)));
            start = i + 1;
        }
    }
    parts.append(unescapeText(text.mid(start)));
    return parts;
}

QByteArray VCardSyntax::decodeQuotedPrintable(const QByteArray &encoded)
{
    QByteArray result(encoded.size(), Qt::Uninitialized);
    char *out = result.data();
    int length = 0;
    const int size = encoded.size();
    for (int i = 0; i < size; ++i) {
        const char c = encoded.at(i);
        if (c == '=' && i + 2 < size) {
            const int high = hexValue(encoded.at(i + 1));
            const int low = hexValue(encoded.at(i + 2));
            if (high >= 0 && low >= 0) {
                out[length++] = char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        // A stray "=" not followed by two hex digits is kept as written.
        out[length++] = c;
    }
    result.truncate(length);
    return result;
}

QByteArray VCardSyntax::encodeQuotedPrintable(const QByteArray &data, const QByteArray &lineBreak, int firstLineUsed)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result;
    int lineLength = firstLineUsed;
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        char piece[3];
        int pieceLength = 1;
        if (byte >= 33 && byte <= 126 && byte != '=') {
            piece[0] = c;
        } else {
            piece[0] = '=';
            piece[1] = hex[byte >> 4];
            piece[2] = hex[byte & 0xf];
            pieceLength = 3;
        }
        if (lineLength + pieceLength > MaxQuotedPrintableLine) {
            result.append('=');
            result.append(lineBreak);
            lineLength = 0;
        }
        result.append(piece, pieceLength);
        lineLength += pieceLength;
    }
    return result;
}

QString VCardSyntax::decodeText(const QByteArray &bytes, const QByteArray &charset, bool *known)
{
    if (known) {
        *known = true;
    }
    if (!isUtf8(charset)) {
        const Charset found = findCharset(charset);
        if (found.kind == Charset::Unknown && known) {
            *known = false;
        }
        // Not only the other bytes: ASCII ones mean other characters in ISO-2022-JP or UTF-16.
        if (found.kind != Charset::Unknown) {
            return decode(found, bytes);
        }
    }
    if (isAscii(bytes)) {
        return latin1Text(bytes);
    }
    QString text;
    if (decodeStrictUtf8(bytes, &text)) {
        return text;
    }
    // Old 8-bit exports without a charset: read them as Latin-1 rather than lose characters.
    return latin1Text(bytes);
}

bool VCardSyntax::isUtf8(const QByteArray &charset)
{
    return charset.isEmpty() || charset.compare("UTF-8", Qt::CaseInsensitive) == 0;
}

bool VCardSyntax::isKnownCharset(const QByteArray &charset)
{
    return isUtf8(charset) || findCharset(charset).kind != Charset::Unknown;
}

bool VCardSyntax::isValidBase64(const QByteArray &encoded)
{
    // Photos make up most of an address book's bytes, so each byte costs one table look-up.
    // Only Symbol has the high bit: an AND of kinds is Symbol exactly when each of them is.
    enum Kind : unsigned char { Invalid = 0, Symbol = 0x80, Blank = 0x01, Padding = 0x02 };
    static const auto kinds = [] {
        std::array<Kind, 256> table{};
        for (const char c : QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")) {
            table[static_cast<unsigned char>(c)] = Symbol;
        }
        for (const char c : {' ', '\t', '\r', '\n'}) {
            table[static_cast<unsigned char>(c)] = Blank;
        }
        table['='] = Padding;
        return table;
    }();
    const auto *c = reinterpret_cast<const unsigned char *>(encoded.constData());
    const auto *const end = c + encoded.size();
    const auto *const start = c;
    int blanks = 0;
    for (; c != end; ++c) {
        // Unfolded values are long runs of symbols: eight at a time, with one test for all.
        while (end - c >= 8
               && (kinds[c[0]] & kinds[c[1]] & kinds[c[2]] & kinds[c[3]] & kinds[c[4]] & kinds[c[5]] & kinds[c[6]]
                   & kinds[c[7]]) == Symbol) {
            c += 8;
        }
        while (c != end && kinds[*c] == Symbol) {
            ++c;
        }
        if (c == end || kinds[*c] != Blank) {
            break;
        }
        ++blanks;
    }
    const int symbols = int(c - start) - blanks;
    int padding = 0;
    for (; c != end; ++c) {
        const Kind kind = kinds[*c];
        if (kind == Padding) {
            ++padding;
        } else if (kind != Blank) {
            return false; // data after padding, or not a Base64 character
        }
    }
    // Padding may be left out, but then no group may hold a single character.
    return padding > 2 ? false : padding > 0 ? (symbols + padding) % 4 == 0 : symbols % 4 != 1;
}

QByteArray VCardSyntax::decodeBase64(const QByteArray &encoded, bool *ok)
{
    QByteArray compact = encoded;
    char *out = compact.data();
    int length = 0;
    for (const char c : encoded) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            out[length++] = c;
        }
    }
    compact.truncate(length);
    const auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    *ok = result.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
    return result.decoded;
}

QByteArray VCardSyntax::decodeDataUri(const QString &uri, bool *ok)
{
    *ok = false;
    if (!uri.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        return QByteArray();
    }
    const int comma = uri.indexOf(QLatin1Char(','));
    if (comma < 0) {
        return QByteArray();
    }
    const QStringView header = QStringView(uri).mid(5, comma - 5);
    const QByteArray payload = QStringView(uri).mid(comma + 1).toLatin1();
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        return decodeBase64(payload, ok);
    }
    *ok = true;
    return QByteArray::fromPercentEncoding(payload);
}

QByteArray VCardSyntax::fold(const QByteArray &head, const QByteArray &value, const QByteArray &lineBreak)
{
    const QByteArray line = head + ':' + value;
    const int valueStart = head.size() + 1;
    QByteArray result;
    result.reserve(line.size() + line.size() / MaxFoldedLine * (lineBreak.size() + 1) + lineBreak.size());
    int start = 0;
    int limit = MaxFoldedLine;
    while (line.size() - start > limit) {
        int cut = std::max(start + limit, valueStart);
        if (cut >= line.size()) {
            break;
        }
        // Step back over UTF-8 continuation bytes so no character is split, but not into the head.
        const int lowest = std::max(start + 1, valueStart);
        while (cut > lowest && (static_cast<unsigned char>(line.at(cut)) & 0xC0) == 0x80) {
            --cut;
        }
        result.append(line.constData() + start, cut - start);
        result.append(lineBreak);
        result.append(' ');
        start = cut;
        limit = MaxFoldedLine - 1; // the leading blank counts
    }
    result.append(line.constData() + start, line.size() - start);
    result.append(lineBreak);
    return result;
}

bool VCardSyntax::isDateValue(const QString &value)
{
    // Dates: extended, basic, without year (month and day, or day); then an optional time.
    // "\z", not "$": "$" also matches before a final line break.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(?:(\\d{4})(?:-(\\d{2})(?:-(\\d{2}))?)?|(\\d{4})(\\d{2})(\\d{2})|--(\\d{2})(?:-?(\\d{2}))?|---(\\d{2}))"
        "(?:T(\\d{2})(?::?(\\d{2})(?::?(\\d{2})(?:[.,]\\d+)?)?)?(?:Z|[+-]\\d{2}(?::?\\d{2})?)?)?\\z"));
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch()) {
        return false;
    }
    const auto number = [&match](std::initializer_list<int> groups, int absent) {
        for (const int group : groups) {
            if (match.capturedLength(group) > 0) {
                return match.capturedView(group).toInt();
            }
        }
        return absent;
    };
    // A date without a year may be 29 February, so it is checked in a leap year; so is year 0000.
    const int year = number({1, 4}, 0);
    const QDate date(year == 0 ? 2000 : year, number({2, 5, 7}, 1), number({3, 6, 8, 9}, 1));
    // 60 seconds: a leap second.
    return date.isValid() && number({10}, 0) <= 23 && number({11}, 0) <= 59 && number({12}, 0) <= 60;
}
