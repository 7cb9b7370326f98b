// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardparser.h"

#include "vcardlinereader.h"
#include "vcardsyntax.h"

#include <algorithm>

namespace {
const QString MissingEndProblem = QStringLiteral("card %1: missing END:VCARD");
const QString NotAPropertyProblem = QStringLiteral("card %1, line %2: not a property line");
const QString PropertyProblem = QStringLiteral("card %1: %2");
const QString LineTooLongProblem = QStringLiteral("card %1, line %2: line longer than %3 bytes skipped");
const QString InvalidBase64Problem = QStringLiteral("%1 holds invalid Base64 data");
const QString UnknownEncodingProblem = QStringLiteral("%1 has unknown encoding \"%2\"");
const QString UnknownCharsetProblem = QStringLiteral("%1 has unknown charset \"%2\", read as UTF-8");
const QString OutsideCardProblem = QStringLiteral("%1 lines outside BEGIN:VCARD/END:VCARD ignored");
const QString NoCardProblem = QStringLiteral("no vCard found");
const QString MoreProblems = QStringLiteral("%1 more problems");


/** Collects problems up to the limit and counts the rest. */
class Problems
{
public:
    explicit Problems(QStringList *list)
        : m_list(list)
    {
    }
    void add(const QString &problem)
    {
        if (!m_list) {
            return;
        }
        if (m_listed < VCardParser::MaxProblems) {
            m_list->append(problem);
            ++m_listed;
        } else {
            ++m_unlisted;
        }
    }
    void finish() const
    {
        if (m_list && m_unlisted > 0) {
            m_list->append(MoreProblems.arg(m_unlisted));
        }
    }

private:
    QStringList *m_list;
    int m_listed = 0;
    int m_unlisted = 0;
};

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

/** The @p length-byte property name at @p data in upper case; the common ones share one copy. */
QByteArray upperName(const char *data, int length)
{
    static const QByteArray *const common[] = {
        &VCardSyntax::Version, &VCardSyntax::Fn,   &VCardSyntax::N,     &VCardSyntax::Org,        &VCardSyntax::Email,
        &VCardSyntax::Tel,     &VCardSyntax::Uid,  &VCardSyntax::Photo, &VCardSyntax::Categories, &VCardSyntax::Note,
        &VCardSyntax::Bday,    &VCardSyntax::Nickname, &VCardSyntax::Title, &VCardSyntax::Impp};
    // Names are ASCII, so an ASCII comparison matches as toUpper() would.
    for (const QByteArray *name : common) {
        if (name->size() == length && qstrnicmp(data, name->constData(), uint(length)) == 0) {
            return *name;
        }
    }
    return QByteArray(data, length).toUpper();
}

/** How much of a property line readProperty() works out. */
enum class Reading {
    Decoded, ///< everything VCard::Property holds
    Checked, ///< only whether the line is sound, and its name; VERSION is decoded, as the reading of a card needs it
};

/** The end of the group and name that @p line starts with: its first byte that belongs to neither. */
int nameEndOf(const QByteArray &line)
{
    int end = 0;
    while (end < line.size() && (isNameChar(line.at(end)) || line.at(end) == '.')) {
        ++end;
    }
    return end;
}

/** Whether property line @p line is of VERSION or of one of @p names (upper case); false when it names no property. */
bool isNamed(const QByteArray &line, const QByteArrayList &names)
{
    const int end = nameEndOf(line);
    if (end == 0) {
        return false;
    }
    const int start = line.lastIndexOf('.', end - 1) + 1;
    const auto is = [&line, start, end](const QByteArray &name) {
        return name.size() == end - start && qstrnicmp(line.constData() + start, name.constData(), uint(name.size())) == 0;
    };
    return is(VCardSyntax::Version) || std::any_of(names.cbegin(), names.cend(), is);
}

/** Whether @p value, as decodeText() would give it in @p charset, may start with "data:": a URI whose data must be checked. */
bool mayBeDataUri(const QByteArray &value, const QByteArray &charset)
{
    // UTF-8 and its Latin-1 fallback read ASCII as it is; other charsets are decoded to know.
    static const QByteArray scheme = QByteArrayLiteral("data:");
    return !VCardSyntax::isUtf8(charset) || (value.size() >= scheme.size() && qstrnicmp(value.constData(), scheme.constData(), uint(scheme.size())) == 0);
}

/**
 * Whether @p value, a "data:" URI in UTF-8, holds data that VCardSyntax::decodeDataUri()
 * accepts, told from its bytes without decoding them: photos make up most of an address
 * book's bytes. False also where only decoding can tell, as for a header beyond ASCII.
 */
bool isSoundAsciiDataUri(const QByteArray &value)
{
    static const QByteArray scheme = QByteArrayLiteral("data:");
    static const QByteArray base64Suffix = QByteArrayLiteral(";base64");
    const QByteArray uri = value.trimmed();
    const int comma = uri.indexOf(',');
    if (comma < scheme.size() || qstrnicmp(uri.constData(), scheme.constData(), uint(scheme.size())) != 0) {
        return false;
    }
    const auto *const header = reinterpret_cast<const unsigned char *>(uri.constData());
    if (std::any_of(header + scheme.size(), header + comma, [](unsigned char c) { return c >= 0x80; })) {
        return false;
    }
    const bool base64 = comma - scheme.size() >= base64Suffix.size()
        && qstrnicmp(uri.constData() + comma - base64Suffix.size(), base64Suffix.constData(), uint(base64Suffix.size())) == 0;
    return !base64 || VCardSyntax::isValidBase64(QByteArray::fromRawData(uri.constData() + comma + 1, uri.size() - comma - 1));
}

/** Whether the "data:" URI @p rawValue holds in @p charset is known sound without decoding it. */
bool isKnownSoundDataUri(const QByteArray &rawValue, const QByteArray &charset)
{
    // UTF-8 and its Latin-1 fallback read ASCII as it is.
    return VCardSyntax::isUtf8(charset) && isSoundAsciiDataUri(rawValue);
}

/** Whether @p line holds nothing but what QByteArray::trimmed() removes. */
bool isWhitespaceOnly(const QByteArray &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
}

/** Whether @p line, trimmed of trailing blanks, is @p keyword in any case. */
bool isKeywordLine(const QByteArray &line, const QByteArray &keyword)
{
    int size = line.size();
    while (size > 0 && isBlank(line.at(size - 1))) {
        --size;
    }
    return size == keyword.size() && qstrnicmp(line.constData(), keyword.constData(), size) == 0;
}

/** Properties whose values are not text unless VALUE says otherwise: no text escapes apply. */
bool isTextByDefault(const QByteArray &name, const QString &version)
{
    static const QByteArray nonText[] = {
        QByteArrayLiteral("PHOTO"),  QByteArrayLiteral("LOGO"),       QByteArrayLiteral("SOUND"),
        QByteArrayLiteral("KEY"),    QByteArrayLiteral("URL"),        QByteArrayLiteral("BDAY"),
        QByteArrayLiteral("ANNIVERSARY"), QByteArrayLiteral("REV"),   QByteArrayLiteral("GEO"),
        QByteArrayLiteral("SOURCE"), QByteArrayLiteral("FBURL"),      QByteArrayLiteral("CALURI"),
        QByteArrayLiteral("CALADRURI"), QByteArrayLiteral("MEMBER"),  QByteArrayLiteral("IMPP"),
        QByteArrayLiteral("RELATED"), QByteArrayLiteral("CLIENTPIDMAP"), QByteArrayLiteral("VERSION")};
    for (const QByteArray &candidate : nonText) {
        if (name == candidate) {
            return false;
        }
    }
    // UID is a URI in 4.0 and text before.
    return !(name == VCardSyntax::Uid && version == QLatin1String("4.0"));
}

/** parseProperty(), decoding the value only as far as @p reading asks. */
bool readProperty(QByteArray line, const QString &version, Reading reading, VCard::Property *result, QString *problem);

/**
 * Walks the logical lines of vCard data card by card, telling @p Sink where each card
 * begins and ends and which sound properties it holds:
 *   void begin(const VCardLineReader::Line &line);   // BEGIN:VCARD, also of a card without END before it
 *   void property(const VCardLineReader::Line &line, VCard::Property &&property);
 *   bool end(const VCardLineReader::Line &line, const QString &version);  // END:VCARD; false stops the walk
 * Property lines are read as far as @p reading asks; with @p names, only those of VERSION and
 * of @p names are read, and the others neither passed on nor checked.
 */
template<typename Sink>
class CardReader
{
public:
    CardReader(const QByteArray &data, Reading reading, const QByteArrayList *names, Problems *problems, Sink *sink)
        : m_data(data)
        , m_reading(reading)
        , m_names(names)
        , m_problems(problems)
        , m_sink(sink)
    {
    }

    void read();

private:
    /** False when the walk stops. */
    bool logicalLine(VCardLineReader::Line &line);

    const QByteArray &m_data;
    const Reading m_reading;
    const QByteArrayList *const m_names;
    Problems *m_problems;
    Sink *m_sink;
    bool m_inCard = false;
    int m_cardNumber = 0;
    int m_outsideLines = 0;
    QString m_version;
};

template<typename Sink>
void CardReader<Sink>::read()
{
    VCardLineReader lines(m_data, VCardParser::MaxLineLength);
    VCardLineReader::Line line;
    while (lines.next(&line)) {
        if (!logicalLine(line)) {
            return;
        }
    }
    if (m_inCard) {
        m_problems->add(MissingEndProblem.arg(m_cardNumber));
    }
    if (m_cardNumber == 0 && !m_data.isEmpty()) {
        m_problems->add(NoCardProblem);
    } else if (m_outsideLines > 0) {
        m_problems->add(OutsideCardProblem.arg(m_outsideLines));
    }
}

template<typename Sink>
bool CardReader<Sink>::logicalLine(VCardLineReader::Line &line)
{
    if (line.tooLong) {
        if (m_inCard) {
            m_problems->add(LineTooLongProblem.arg(m_cardNumber).arg(line.number).arg(VCardParser::MaxLineLength));
        } else {
            ++m_outsideLines;
        }
        return true;
    }
    if (isWhitespaceOnly(line.text)) {
        return true; // 2.1 writers end Base64 values with an empty line
    }
    if (isKeywordLine(line.text, VCardSyntax::BeginCard)) {
        if (m_inCard) {
            m_problems->add(MissingEndProblem.arg(m_cardNumber));
        }
        m_inCard = true;
        ++m_cardNumber;
        m_version.clear();
        m_sink->begin(line);
        return true;
    }
    if (!m_inCard) {
        ++m_outsideLines;
        return true;
    }
    if (isKeywordLine(line.text, VCardSyntax::EndCard)) {
        m_inCard = false;
        return m_sink->end(line, m_version);
    }
    if (m_names && !isNamed(line.text, *m_names)) {
        return true;
    }
    VCard::Property property;
    QString problem;
    // The joined bytes of a folded line are moved into its value; a line read in place is
    // shared, so that the line reader can reuse its header.
    QByteArray text = line.text.capacity() > 0 ? std::move(line.text) : line.text;
    if (readProperty(std::move(text), m_version, m_reading, &property, &problem)) {
        if (property.name == VCardSyntax::Version) {
            m_version = property.value.trimmed();
        }
        m_sink->property(line, std::move(property));
    }
    if (problem.isEmpty()) {
        return true;
    }
    if (problem == NotAPropertyProblem) {
        m_problems->add(NotAPropertyProblem.arg(m_cardNumber).arg(line.number));
    } else {
        m_problems->add(PropertyProblem.arg(m_cardNumber).arg(problem));
    }
    return true;
}

/** Collects every card, with its own bytes. */
class CardCollector
{
public:
    explicit CardCollector(const QByteArray &data)
        : m_data(data)
    {
    }

    void begin(const VCardLineReader::Line &line)
    {
        m_cardStart = line.start;
        // Not clear(): that would first copy the properties the last card shares.
        m_properties = QVector<VCard::Property>();
    }
    void property(const VCardLineReader::Line &, VCard::Property &&property)
    {
        m_properties.append(std::move(property));
    }
    bool end(const VCardLineReader::Line &line, const QString &version)
    {
        m_cards.append(VCard(version, m_properties, m_data.mid(m_cardStart, line.end - m_cardStart)));
        return true;
    }

    QVector<VCard> cards() const
    {
        return m_cards;
    }

private:
    const QByteArray &m_data;
    QVector<VCard> m_cards;
    QVector<VCard::Property> m_properties;
    int m_cardStart = 0;
};

/** Keeps the lines of the first whole card and stops after it. */
class FirstCardLines
{
public:
    explicit FirstCardLines(VCardParser::CardLines *card)
        : m_card(card)
    {
    }

    void begin(const VCardLineReader::Line &line)
    {
        m_card->bodyStart = line.end;
        m_card->properties.clear();
    }
    void property(const VCardLineReader::Line &line, VCard::Property &&property)
    {
        m_card->properties.append({std::move(property), line.start, line.end});
    }
    bool end(const VCardLineReader::Line &line, const QString &version)
    {
        m_card->end = line.start;
        m_card->version = version;
        m_found = true;
        return false;
    }

    bool found() const
    {
        return m_found;
    }

private:
    VCardParser::CardLines *m_card;
    bool m_found = false;
};

/** Collects the text of every card. */
class CardTextCollector
{
public:
    explicit CardTextCollector(const QByteArray &data)
        : m_data(data)
    {
    }

    void begin(const VCardLineReader::Line &line)
    {
        m_cardStart = line.start;
    }
    void property(const VCardLineReader::Line &, VCard::Property &&)
    {
    }
    bool end(const VCardLineReader::Line &line, const QString &)
    {
        m_texts.append(m_data.mid(m_cardStart, line.end - m_cardStart));
        return true;
    }

    QVector<QByteArray> texts() const
    {
        return m_texts;
    }

private:
    const QByteArray &m_data;
    QVector<QByteArray> m_texts;
    int m_cardStart = 0;
};

/** Keeps the properties of the first whole card that are named among the names given, and stops after it. */
class FirstCardProperties
{
public:
    explicit FirstCardProperties(const QByteArrayList &names)
        : m_names(names)
    {
    }

    void begin(const VCardLineReader::Line &)
    {
        m_properties.clear();
    }
    void property(const VCardLineReader::Line &, VCard::Property &&property)
    {
        // VERSION is read whether asked for or not.
        if (m_names.contains(property.name)) {
            m_properties.append(std::move(property));
        }
    }
    bool end(const VCardLineReader::Line &, const QString &)
    {
        m_found = true;
        return false;
    }

    QVector<VCard::Property> properties() const
    {
        return m_found ? m_properties : QVector<VCard::Property>();
    }

private:
    const QByteArrayList &m_names;
    QVector<VCard::Property> m_properties;
    bool m_found = false;
};

bool readProperty(QByteArray line, const QString &version, Reading reading, VCard::Property *result, QString *problem)
{
    const int colon = VCardParameters::indexOfUnquoted(line, ':');
    const int nameEnd = nameEndOf(line);
    const int dot = line.lastIndexOf('.', nameEnd - 1);
    if (colon < 0 || nameEnd == 0 || dot == nameEnd - 1
        || (nameEnd < line.size() && line.at(nameEnd) != ';' && line.at(nameEnd) != ':')) {
        *problem = NotAPropertyProblem;
        return false;
    }

    VCard::Property property;
    if (dot >= 0) {
        property.group = line.left(dot);
    }
    property.name = upperName(line.constData() + dot + 1, nameEnd - dot - 1);

    // Decoded on request: the quoted ';' and ':' they may hold are already behind the colon found.
    if (nameEnd < colon) {
        property.parameters = VCardParameters(line.mid(nameEnd + 1, colon - nameEnd - 1));
    }
    // Only problems name the property.
    const auto propertyName = [&property] {
        return QString::fromLatin1(property.name);
    };

    // Most properties have no parameters: the look-ups below would all come back empty.
    const bool hasParameters = nameEnd < colon;
    // A folded line owns its joined bytes (one read in place has no capacity): the value takes them over.
    QByteArray value;
    if (line.capacity() > 0) {
        value = std::move(line);
        value.remove(0, colon + 1);
    } else {
        value = line.mid(colon + 1);
    }
    const QString encoding = hasParameters ? property.parameters.value(VCardSyntax::EncodingParameter) : QString();
    const bool quotedPrintable = encoding.compare(QLatin1String(VCardSyntax::QuotedPrintable), Qt::CaseInsensitive) == 0;
    const bool base64 = hasParameters && property.isBase64();
    if (quotedPrintable) {
        property.rawValue = VCardSyntax::decodeQuotedPrintable(value);
    } else if (encoding.isEmpty() || base64
               || encoding.compare(QLatin1String("8BIT"), Qt::CaseInsensitive) == 0
               || encoding.compare(QLatin1String("7BIT"), Qt::CaseInsensitive) == 0) {
        property.rawValue = value;
    } else {
        *problem = UnknownEncodingProblem.arg(propertyName(), encoding);
        return false;
    }

    if (base64) {
        if (!VCardSyntax::isValidBase64(property.rawValue)) {
            *problem = InvalidBase64Problem.arg(propertyName());
            return false;
        }
        // Binary data has no text form; rawValue holds the Base64.
        property.text = false;
        *result = std::move(property);
        return true;
    }

    const QByteArray charset = hasParameters ? property.parameters.value(VCardSyntax::CharsetParameter).toLatin1() : QByteArray();
    const QString valueType = hasParameters ? property.parameters.value(VCardSyntax::ValueParameter) : QString();
    property.text = valueType.isEmpty() ? isTextByDefault(property.name, version)
                                        : valueType.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0;
    // Checked, a text can hold no further problem; a value of another type may be a "data:" URI to check.
    const bool decode = reading == Reading::Decoded || property.name == VCardSyntax::Version
        || (!property.text && mayBeDataUri(property.rawValue, charset) && !isKnownSoundDataUri(property.rawValue, charset));
    if (!decode) {
        if (!VCardSyntax::isKnownCharset(charset)) {
            *problem = UnknownCharsetProblem.arg(propertyName(), QString::fromLatin1(charset));
        }
        *result = std::move(property);
        return true;
    }
    bool knownCharset = true;
    const QString decoded = VCardSyntax::decodeText(property.rawValue, charset, &knownCharset);
    if (!knownCharset) {
        *problem = UnknownCharsetProblem.arg(propertyName(), QString::fromLatin1(charset));
    }
    property.value = property.text ? VCardSyntax::unescapeText(decoded) : decoded;
    if (property.text && quotedPrintable) {
        // Quoted-printable line breaks are CRLF ("=0D=0A"); text values use "\n" as the escapes do.
        property.value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }

    if (!property.text && property.value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        bool ok = isKnownSoundDataUri(property.rawValue, charset);
        if (!ok) {
            VCardSyntax::decodeDataUri(property.value.trimmed(), &ok);
        }
        if (!ok) {
            *problem = InvalidBase64Problem.arg(propertyName());
            return false;
        }
    }
    *result = std::move(property);
    return true;
}
}

bool VCardParser::parseProperty(QByteArray line, const QString &version, VCard::Property *property, QString *problem)
{
    return readProperty(std::move(line), version, Reading::Decoded, property, problem);
}

QVector<VCard> VCardParser::parse(const QByteArray &data, QStringList *problems)
{
    Problems collected(problems);
    CardCollector cards(data);
    CardReader<CardCollector>(data, Reading::Decoded, nullptr, &collected, &cards).read();
    collected.finish();
    return cards.cards();
}

QVector<QByteArray> VCardParser::cardTexts(const QByteArray &data, QStringList *problems)
{
    Problems collected(problems);
    CardTextCollector texts(data);
    CardReader<CardTextCollector>(data, Reading::Checked, nullptr, &collected, &texts).read();
    collected.finish();
    return texts.texts();
}

QVector<VCard::Property> VCardParser::properties(const QByteArray &data, const QByteArrayList &names)
{
    Problems ignored(nullptr);
    FirstCardProperties properties(names);
    CardReader<FirstCardProperties>(data, Reading::Decoded, &names, &ignored, &properties).read();
    return properties.properties();
}

bool VCardParser::firstCard(const QByteArray &data, CardLines *card)
{
    Problems ignored(nullptr);
    FirstCardLines lines(card);
    CardReader<FirstCardLines>(data, Reading::Decoded, nullptr, &ignored, &lines).read();
    return lines.found();
}
