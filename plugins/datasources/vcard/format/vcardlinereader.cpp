/*
 * Splits vCard data into logical lines, joining folded lines and quoted-printable soft breaks.
 * Whether a line is finished shows only in the one after it, so next() keeps the current line in
 * m_pending and hands it out when a line arrives that does not continue it, or at the end of the
 * data. Unfolded lines refer directly to the input bytes, which must therefore outlive them.
 */
#include "vcardlinereader.h"

#include <cstring>

namespace {
const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray QuotedPrintable = QByteArrayLiteral("QUOTED-PRINTABLE");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

/** Whether the name and parameters of @p line ask for quoted-printable; soft line breaks depend on it. */
bool isQuotedPrintableLine(const QByteArray &line)
{
    bool quoted = false;
    // Without an unquoted colon the whole line is searched. Colons inside quoted parameter values
    // do not end the parameters.
    int colon = line.size();
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == '"') {
            quoted = !quoted;
        } else if (line.at(i) == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    return QByteArray::fromRawData(line.constData(), colon).toUpper().contains(QuotedPrintable);
}
}

// A leading byte order mark is skipped but still counted in offsets, so the first line then starts
// at 3.
VCardLineReader::VCardLineReader(const QByteArray &data, int maxLineLength)
    : m_data(data)
    , m_maxLineLength(maxLineLength)
    , m_position(data.startsWith(Utf8Bom) ? Utf8Bom.size() : 0)
{
}

void VCardLineReader::append(const char *text, int length)
{
    if (m_pending.tooLong) {
        return;
    }
    // Subtracting avoids overflow in the sum. With a limit of 10, 6 bytes held and 5 more to come,
    // 6 > 5 marks the line too long; its text is dropped and later pieces are ignored.
    if (m_pending.text.size() > m_maxLineLength - length) {
        m_pending.tooLong = true;
        m_pending.text = QByteArray();
        return;
    }
    if (m_pending.text.isEmpty() && length > 0) {
        // Most lines are not folded: they are read in place, and only a continuation copies.
        m_pending.text = QByteArray::fromRawData(text, length);
        return;
    }
    m_pending.text.append(text, length);
}

bool VCardLineReader::next(Line *line)
{
    const char *const begin = m_data.constData();
    const int size = m_data.size();
    while (m_position < size) {
        const void *found = std::memchr(begin + m_position, '\n', size_t(size - m_position));
        const int newline = found ? int(static_cast<const char *>(found) - begin) : size;
        const int next = found ? newline + 1 : size;
        int length = newline - m_position;
        if (length > 0 && begin[m_position + length - 1] == '\r') {
            --length;
        }
        const char *text = begin + m_position;
        const int start = m_position;
        m_position = next;
        ++m_lineNumber;

        // Must come before the folding test: after a soft break, a leading blank belongs to the
        // value and has to be kept.
        if (m_havePending && !m_pending.tooLong && m_pending.text.endsWith('=')
            && isQuotedPrintableLine(m_pending.text)) {
            // A 2.1 soft line break: the next line continues the value as it stands.
            m_pending.text.chop(1);
            append(text, length);
            m_pending.end = next;
            continue;
        }
        // Folding drops exactly one blank. An empty line has none and so ends the pending line.
        if (m_havePending && length > 0 && isBlank(text[0])) {
            append(text + 1, length - 1);
            m_pending.end = next;
            continue;
        }
        const bool complete = m_havePending;
        if (complete) {
            *line = std::move(m_pending);
        }
        m_pending = Line();
        m_pending.number = m_lineNumber;
        m_pending.start = start;
        // The end offset includes the line break, although the text does not.
        m_pending.end = next;
        m_havePending = true;
        append(text, length);
        if (complete) {
            return true;
        }
    }
    // The last line has no successor to release it, so it is handed out here; the following call
    // then returns false.
    if (!m_havePending) {
        return false;
    }
    *line = std::move(m_pending);
    m_pending = Line();
    m_havePending = false;
    return true;
}
