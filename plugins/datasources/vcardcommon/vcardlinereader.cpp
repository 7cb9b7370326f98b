// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardlinereader.h"

#include "vcardparameters.h"
#include "vcardsyntax.h"

#include <QtAlgorithms>

#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

/** The first CR or LF in [@p p, @p end), or @p end. */
const char *findLineBreak(const char *p, const char *end)
{
#ifdef __SSE2__
    // Sixteen bytes at a time for both bytes: lines are short, and a memchr() for each byte costs two calls a line.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (found != 0) {
            return p + qCountTrailingZeroBits(uint(found));
        }
    }
#endif
    while (p != end && *p != '\r' && *p != '\n') {
        ++p;
    }
    return p;
}

/**
 * The offset of the line break that ends the line starting at @p from in @p data (its size
 * when none does), and the offset just past the break in @p next.
 */
int lineBreak(const QByteArray &data, int from, int *next)
{
    const char *const begin = data.constData();
    const int size = data.size();
    const int found = int(findLineBreak(begin + from, begin + size) - begin);
    *next = found == size ? size : found + 1;
    // CR LF and CR CR LF are one break each, not a break and an empty line that would end a folded value.
    if (found < size && begin[found] == '\r') {
        if (*next < size && begin[*next] == '\n') {
            *next += 1;
        } else if (*next + 1 < size && begin[*next] == '\r' && begin[*next + 1] == '\n') {
            *next += 2;
        }
    }
    return found;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

/** Whether the parameters of @p line ask for quoted-printable, as the parser reads them; soft line breaks depend on it. */
bool isQuotedPrintableLine(const QByteArray &line)
{
    const int colon = VCardParameters::indexOfUnquoted(line, ':');
    const int headEnd = colon < 0 ? line.size() : colon;
    const int semicolon = line.indexOf(';');
    if (semicolon < 0 || semicolon > headEnd) {
        return false;
    }
    const VCardParameters parameters(
        QByteArray::fromRawData(line.constData() + semicolon + 1, headEnd - semicolon - 1));
    const QString quotedPrintable = QLatin1String(VCardSyntax::QuotedPrintable);
    // The parser goes by the last ENCODING; asking first whether there is one spares decoding it.
    return parameters.contains(VCardSyntax::EncodingParameter, quotedPrintable)
        && parameters.value(VCardSyntax::EncodingParameter).compare(quotedPrintable, Qt::CaseInsensitive) == 0;
}
}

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
    if (m_pending.text.size() > m_maxLineLength - length) {
        m_pending.tooLong = true;
        m_pending.text = QByteArray();
        return;
    }
    if (m_pending.text.isEmpty() && length > 0) {
        // Most lines are not folded: they are read in place, and only a continuation copies.
        // setRawData() reuses the header of the line before when nobody holds it any more.
        m_pending.text.setRawData(text, uint(length));
        return;
    }
    m_pending.text.append(text, length);
}

bool VCardLineReader::next(Line *line)
{
    const char *const begin = m_data.constData();
    const int size = m_data.size();
    while (m_position < size) {
        int next = 0;
        const int length = lineBreak(m_data, m_position, &next) - m_position;
        const char *text = begin + m_position;
        const int start = m_position;
        m_position = next;
        ++m_lineNumber;

        if (m_havePending && !m_pending.tooLong && m_pending.text.endsWith('=')
            && isQuotedPrintableLine(m_pending.text)) {
            // A 2.1 soft line break: the next line continues the value as it stands.
            m_pending.text.chop(1);
            append(text, length);
            m_pending.end = next;
            continue;
        }
        if (m_havePending && length > 0 && isBlank(text[0])) {
            append(text + 1, length - 1);
            m_pending.end = next;
            continue;
        }
        const bool complete = m_havePending;
        if (complete) {
            std::swap(*line, m_pending);
        }
        startLine();
        m_pending.number = m_lineNumber;
        m_pending.start = start;
        m_pending.end = next;
        m_havePending = true;
        append(text, length);
        if (complete) {
            return true;
        }
    }
    if (!m_havePending) {
        return false;
    }
    std::swap(*line, m_pending);
    startLine();
    m_havePending = false;
    return true;
}

void VCardLineReader::startLine()
{
    // The caller's line before was swapped in. Once nobody holds its bytes, the header of a
    // line read in place serves the next one: setRawData() lets go of any other.
    m_pending.text.setRawData(nullptr, 0);
    m_pending.tooLong = false;
}
