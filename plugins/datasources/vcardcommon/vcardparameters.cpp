// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardparameters.h"

#include "vcardsyntax.h"

#include <algorithm>
#include <cstring>

namespace {
/** A run of bytes inside a parameter text; slicing must not allocate, as QByteArray views do. */
struct Span {
    const char *data;
    int size;

    bool contains(char c) const { return std::memchr(data, c, size_t(size)) != nullptr; }
    /** Without leading and trailing white space, as QByteArray::trimmed() cuts it. */
    Span trimmed() const
    {
        const auto isSpace = [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        };
        Span result = *this;
        while (result.size > 0 && isSpace(result.data[0])) {
            ++result.data;
            --result.size;
        }
        while (result.size > 0 && isSpace(result.data[result.size - 1])) {
            --result.size;
        }
        return result;
    }
    /** The bytes without their double quotes. */
    QByteArray unquoted() const
    {
        QByteArray bytes(data, size);
        if (contains('"')) {
            bytes.replace('"', QByteArray());
        }
        return bytes;
    }
};

/** Calls @p visit with each part of @p span between unquoted @p separator, empty parts included. */
template<typename Visit>
void forEachPart(Span span, char separator, Visit visit)
{
    while (true) {
        const int end = VCardParameters::unquotedEnd(span.data, span.size, separator);
        visit(Span{span.data, end});
        if (end == span.size) {
            return;
        }
        span = Span{span.data + end + 1, span.size - end - 1};
    }
}

/** Whether @p bytes, in any case, is @p upperName; a name is matched as QByteArray::toUpper() would. */
bool isName(Span bytes, const QByteArray &upperName)
{
    if (bytes.size != upperName.size()) {
        return false;
    }
    for (const char c : upperName) {
        if (uchar(c) >= 0x80) {
            return QByteArray(bytes.data, bytes.size).toUpper() == upperName;
        }
    }
    // Only ASCII bytes have ASCII upper-case forms, so an ASCII-only comparison decides.
    return qstrnicmp(bytes.data, upperName.constData(), uint(bytes.size)) == 0;
}

/** The name of the parameter the bare 2.1 parameter value @p value belongs to. */
const QByteArray &ownerOfBare(Span value)
{
    static const QByteArray encodings[] = {VCardSyntax::QuotedPrintable, QByteArrayLiteral("BASE64"), QByteArrayLiteral("8BIT"),
                                           QByteArrayLiteral("7BIT")};
    static const QByteArray valueTypes[] = {QByteArrayLiteral("INLINE"), QByteArrayLiteral("URL"),
                                            QByteArrayLiteral("CONTENT-ID"), QByteArrayLiteral("CID")};
    for (const QByteArray &encoding : encodings) {
        if (isName(value, encoding)) {
            return VCardSyntax::EncodingParameter;
        }
    }
    for (const QByteArray &valueType : valueTypes) {
        if (isName(value, valueType)) {
            return VCardSyntax::ValueParameter;
        }
    }
    return VCardSyntax::TypeParameter;
}

/** One ';'-separated parameter: the name it belongs to, trimmed, and its values as written. */
struct Parameter {
    Span name;               ///< empty for a bare parameter
    Span values;             ///< ','-separated; the trimmed parameter itself when bare
    bool bare = false;

    explicit Parameter(Span parameter)
        : name{parameter.data, 0}
        , values(parameter)
    {
        const void *const equalsSign = std::memchr(parameter.data, '=', size_t(parameter.size));
        if (!equalsSign) {
            bare = true;
            values = parameter.trimmed();
            return;
        }
        const int equals = int(static_cast<const char *>(equalsSign) - parameter.data);
        name = Span{parameter.data, equals}.trimmed();
        values = Span{parameter.data + equals + 1, parameter.size - equals - 1};
    }

    bool isOf(const QByteArray &upperName) const
    {
        return bare ? ownerOfBare(values) == upperName : isName(name, upperName);
    }
};

/** RFC 6868 parameter escapes: ^n newline, ^^ caret, ^' double quote. */
QString decodeParameterValue(const QByteArray &value)
{
    QString text = VCardSyntax::decodeText(value, QByteArray());
    if (!text.contains(QLatin1Char('^'))) {
        return text;
    }
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('^') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('n') || next == QLatin1Char('N')) {
                result.append(QLatin1Char('\n'));
                ++i;
                continue;
            }
            if (next == QLatin1Char('^')) {
                result.append(QLatin1Char('^'));
                ++i;
                continue;
            }
            if (next == QLatin1Char('\'')) {
                result.append(QLatin1Char('"'));
                ++i;
                continue;
            }
        }
        result.append(c);
    }
    return result;
}

/**
 * Calls @p visit with each value of parameter @p upperName in @p text, as written but without
 * its double quotes, in the order written.
 */
template<typename Visit>
void forEachValue(const QByteArray &text, const QByteArray &upperName, Visit visit)
{
    forEachPart(Span{text.constData(), int(text.size())}, ';', [&](Span written) {
        if (written.size == 0) {
            return;
        }
        const Parameter parameter(written);
        if (!parameter.isOf(upperName)) {
            return;
        }
        if (parameter.bare) {
            visit(parameter.values);
            return;
        }
        forEachPart(parameter.values, ',', visit);
    });
}
}

VCardParameters::VCardParameters(const QByteArray &text)
    : m_text(text)
{
}

QStringList VCardParameters::values(const QByteArray &name) const
{
    QStringList result;
    forEachValue(m_text, name, [&result](Span value) {
        result.prepend(decodeParameterValue(value.unquoted()));
    });
    return result;
}

QString VCardParameters::value(const QByteArray &name) const
{
    Span last{nullptr, 0};
    bool found = false;
    forEachValue(m_text, name, [&](Span value) {
        last = value;
        found = true;
    });
    return found ? decodeParameterValue(last.unquoted()) : QString();
}

bool VCardParameters::contains(const QByteArray &name, const QString &wanted) const
{
    bool found = false;
    forEachValue(m_text, name, [&](Span value) {
        if (found) {
            return;
        }
        // Plain ASCII decodes to itself; only quotes, escapes and other bytes need decoding.
        const bool plain = !value.contains('^') && !value.contains('"')
            && std::all_of(value.data, value.data + value.size, [](char c) {
                   return uchar(c) < 0x80;
               });
        found = plain ? wanted.compare(QLatin1String(value.data, value.size), Qt::CaseInsensitive) == 0
                      : decodeParameterValue(value.unquoted()).compare(wanted, Qt::CaseInsensitive) == 0;
    });
    return found;
}

QByteArray VCardParameters::without(const QByteArrayList &names) const
{
    QByteArray kept;
    forEachPart(Span{m_text.constData(), int(m_text.size())}, ';', [&](Span written) {
        if (written.size == 0) {
            return;
        }
        const Parameter parameter(written);
        if (std::any_of(names.cbegin(), names.cend(), [&parameter](const QByteArray &name) {
                return parameter.isOf(name);
            })) {
            return;
        }
        if (!kept.isEmpty()) {
            kept += ';';
        }
        kept.append(written.data, written.size);
    });
    return kept;
}
