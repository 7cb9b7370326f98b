// SPDX-License-Identifier: LGPL-2.1-or-later
#include "jsonwriter.h"

#include <utility>

namespace
{
// Appends JSON to a byte buffer as the calls come in. Keys, values and opening brackets go through
// beginValue(), which sets commas, line breaks and indentation from a stack with one entry per
// open container; end() pops it. Taking the buffer leaves that stack alone, so a caller can empty
// it between elements and go on. Begin and end calls must pair up, as the closing bracket is not
// checked against the opening one.
constexpr int s_indentWidth = 4;
// The longest a UTF-16 unit can become: an escape such as \u001f or \udc00.
constexpr int s_longestEscape = 6;
const char s_hexDigits[] = "0123456789abcdef";

char *appendUnicodeEscape(char *out, ushort unit)
{
    *out++ = '\\';
    *out++ = 'u';
    // The highest four bits come first: 0x001f gives the digits 0, 0, 1, f.
    for (int shift = 12; shift >= 0; shift -= 4) {
        *out++ = s_hexDigits[(unit >> shift) & 0xf];
    }
    return out;
}
}

JsonWriter::JsonWriter(int depth)
    : m_startDepth(depth)
{
}

void JsonWriter::beginObject()
{
    beginValue();
    m_json += "{\n";
    // Pushed only after beginValue(), which has to mark and indent by the container around this
    // one.
    m_filled.append(false);
}

void JsonWriter::endObject()
{
    end('}');
}

void JsonWriter::beginArray()
{
    beginValue();
    m_json += "[\n";
    m_filled.append(false);
}

void JsonWriter::endArray()
{
    end(']');
}

void JsonWriter::key(const QString &name)
{
    beginValue();
    appendQuoted(name);
    m_json += ": ";
    // The key took the comma and the indentation, so the value after it must stay on the same
    // line.
    m_afterKey = true;
}

void JsonWriter::value(const QString &text)
{
    beginValue();
    appendQuoted(text);
}

void JsonWriter::value(const QStringList &texts)
{
    beginArray();
    for (const QString &text : texts) {
        value(text);
    }
    endArray();
}

void JsonWriter::insert(const QByteArray &json)
{
    // Only the start is placed here; the inner lines of the part must already carry their
    // indentation.
    beginValue();
    m_json += json;
}

QByteArray JsonWriter::take()
{
    return std::exchange(m_json, QByteArray());
}

void JsonWriter::beginValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // A value at the top stands alone: the whole document, or a part placed by another writer.
    if (m_filled.isEmpty()) {
        return;
    }
    // In an outermost array at start depth 0, the first element gets no comma and four spaces; the
    // second gets a comma and a line break before its four.
    if (m_filled.last()) {
        m_json += ",\n";
    }
    m_filled.last() = true;
    indent(m_startDepth + m_filled.size());
}

void JsonWriter::indent(int depth)
{
    m_json.append(depth * s_indentWidth, ' ');
}

void JsonWriter::end(char bracket)
{
    // Popping first puts the bracket at the outer depth. An empty array needs no further line
    // break, as its opening bracket wrote one: "[", line break, "]".
    if (m_filled.takeLast()) {
        m_json += '\n';
    }
    indent(m_startDepth + m_filled.size());
    m_json += bracket;
    // A document ends with a line break; a part goes on in the document around it.
    if (m_filled.isEmpty() && m_startDepth == 0) {
        m_json += '\n';
    }
}

void JsonWriter::appendQuoted(const QString &text)
{
    const int start = m_json.size();
    // Room for the worst case lets the loop write without bounds checks: "ab" gets 2 * 6 + 2 = 14
    // bytes and uses 4. The pointer taken next holds only while the array is not resized.
    m_json.resize(start + text.size() * s_longestEscape + 2);
    char *out = m_json.data() + start;
    *out++ = '"';
    const ushort *unit = text.utf16();
    const ushort *const end = unit + text.size();
    for (; unit != end; ++unit) {
        const ushort u = *unit;
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                *out++ = char(u);
                continue;
            }
            switch (u) {
            case '"':
            case 0x5c:
                *out++ = '\\';
                *out++ = char(u);
                break;
            case '\b':
                *out++ = '\\';
                *out++ = 'b';
                break;
            case '\f':
                *out++ = '\\';
                *out++ = 'f';
                break;
            case '\n':
                *out++ = '\\';
                *out++ = 'n';
                break;
            case '\r':
                *out++ = '\\';
                *out++ = 'r';
                break;
            case '\t':
                *out++ = '\\';
                *out++ = 't';
                break;
            default:
                out = appendUnicodeEscape(out, u);
            }
        } else if (u < 0x800) {
            *out++ = char(0xc0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            *out++ = char(0xe0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && unit + 1 != end && QChar::isLowSurrogate(unit[1])) {
            // The pair d83d de00 gives 0x1f600 and the bytes f0 9f 98 80.
            const uint codePoint = QChar::surrogateToUcs4(u, unit[1]);
            // Skips the low surrogate, which is used up with the high one.
            ++unit;
            *out++ = char(0xf0 | (codePoint >> 18));
            *out++ = char(0x80 | ((codePoint >> 12) & 0x3f));
            *out++ = char(0x80 | ((codePoint >> 6) & 0x3f));
            *out++ = char(0x80 | (codePoint & 0x3f));
        } else {
            // A lone surrogate has no UTF-8 form: Qt writes it as an escape.
            out = appendUnicodeEscape(out, u);
        }
    }
    *out++ = '"';
    // Cuts off the unused room, so the next append follows the closing quote.
    m_json.resize(int(out - m_json.constData()));
}
