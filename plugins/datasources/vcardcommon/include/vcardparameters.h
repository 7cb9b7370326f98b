// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDPARAMETERS_H
#define VCARDPARAMETERS_H

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <cstring>

/**
 * The parameters of one property, as written between its name and its ':', decoded when
 * asked for: most are never asked for, and decoding every one of them dominated reading a
 * card.
 *
 * Parameters are ';'-separated and their values ','-separated; inside double quotes ';',
 * ',' and ':' stand for themselves. A bare 2.1 parameter is a value of the parameter it
 * belongs to: ENCODING for QUOTED-PRINTABLE, BASE64, 8BIT and 7BIT, VALUE for INLINE, URL,
 * CONTENT-ID and CID, TYPE for any other ("HOME").
 */
class VCardParameters
{
public:
    VCardParameters() = default;
    /** The ';'-separated parameters @p text of a property line, between its name and ':'. */
    explicit VCardParameters(const QByteArray &text);

    /** The decoded values of parameter @p name (upper case), the last written first. */
    QStringList values(const QByteArray &name) const;
    /** The last written value of parameter @p name (upper case), or empty. */
    QString value(const QByteArray &name) const;
    /** Whether parameter @p name (upper case) has the value @p value, compared case-insensitively. */
    bool contains(const QByteArray &name, const QString &value) const;
    /** The parameters as written, ';'-separated, without the empty ones and those of the parameters @p names (upper case). */
    QByteArray without(const QByteArrayList &names) const;

    /**
     * The offset of the first @p separator among the @p size bytes at @p data that is outside
     * double quotes, or @p size: the one scanner of quoted text, with which every part of the
     * format that looks past parameters finds their end. Inline: it runs on every line read.
     */
    static int unquotedEnd(const char *data, int size, char separator)
    {
        // Quotes are rare: the first separator is the end unless a quote comes before it.
        const void *const first = std::memchr(data, separator, size_t(size));
        const int end = first ? int(static_cast<const char *>(first) - data) : size;
        const void *const quote = std::memchr(data, '"', size_t(end));
        if (!quote) {
            return end;
        }
        bool quoted = false;
        for (int i = int(static_cast<const char *>(quote) - data); i < size; ++i) {
            const char c = data[i];
            if (c == '"') {
                quoted = !quoted;
            } else if (c == separator && !quoted) {
                return i;
            }
        }
        return size;
    }
    /** The offset of the first @p separator in @p text that is outside double quotes, or -1. */
    static int indexOfUnquoted(const QByteArray &text, char separator)
    {
        const int end = unquotedEnd(text.constData(), text.size(), separator);
        return end == text.size() ? -1 : end;
    }

private:
    QByteArray m_text;
};

// Its only member is implicitly shared, so a growing card moves its parameters in memory.
Q_DECLARE_TYPEINFO(VCardParameters, Q_MOVABLE_TYPE);

#endif
