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

/**
 * Walks the logical lines of vCard data card by card, telling @p Sink where each card
 * begins and ends and which sound properties it holds:
 *   void begin(const VCardLineReader::Line &line);   // BEGIN:VCARD, also of a card without END before it
 *   void property(const VCardLineReader::Line &line, VCard::Property &&property);
 *   bool end(const VCardLineReader::Line &line, const QString &version);  // END:VCARD; false stops the walk
 */
template<typename Sink>
class CardReader
{
public:
    CardReader(const QByteArray &data, Problems *problems, Sink *sink)
        : m_data(data)
        , m_problems(problems)
        , m_sink(sink)
    {
    }

    void read();

private:
    /** False when the walk stops. */
    bool logicalLine(VCardLineReader::Line &line);

    const QByteArray &m_data;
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
    VCard::Property property;
    QString problem;
    if (VCardParser::parseProperty(std::move(line.text), m_version, &property, &problem)) {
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
}

bool VCardParser::parseProperty(QByteArray line, const QString &version, VCard::Property *result, QString *problem)
{
    const int colon = VCardParameters::indexOfUnquoted(line, ':');
    int nameEnd = 0;
    while (nameEnd < line.size() && (isNameChar(line.at(nameEnd)) || line.at(nameEnd) == '.')) {
        ++nameEnd;
    }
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
    bool knownCharset = true;
    const QString decoded = VCardSyntax::decodeText(property.rawValue, charset, &knownCharset);
    if (!knownCharset) {
        *problem = UnknownCharsetProblem.arg(propertyName(), QString::fromLatin1(charset));
    }

    const QString valueType = hasParameters ? property.parameters.value(VCardSyntax::ValueParameter) : QString();
    property.text = valueType.isEmpty() ? isTextByDefault(property.name, version)
                                        : valueType.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0;
    property.value = property.text ? VCardSyntax::unescapeText(decoded) : decoded;
    if (property.text && quotedPrintable) {
        // Quoted-printable line breaks are CRLF ("=0D=0A"); text values use "\n" as the escapes do.
        property.value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }

    if (!property.text && property.value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        bool ok = false;
        VCardSyntax::decodeDataUri(property.value.trimmed(), &ok);
        if (!ok) {
            *problem = InvalidBase64Problem.arg(propertyName());
            return false;
        }
    }
    *result = std::move(property);
    return true;
}

QVector<VCard> VCardParser::parse(const QByteArray &data, QStringList *problems)
{
    Problems collected(problems);
    CardCollector cards(data);
    CardReader<CardCollector>(data, &collected, &cards).read();
    collected.finish();
    return cards.cards();
}

bool VCardParser::firstCard(const QByteArray &data, CardLines *card)
{
    Problems ignored(nullptr);
    FirstCardLines lines(card);
    CardReader<FirstCardLines>(data, &ignored, &lines).read();
    return lines.found();
}
