// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDSYNTAX_H
#define VCARDSYNTAX_H

#include <QByteArray>
#include <QString>
#include <QStringList>

/** The character-level rules of the vCard format shared by the parser, the card and the writer. */
class VCardSyntax
{
public:
    VCardSyntax() = delete;

    /** @p text with the text escapes (\\n, \\, \\; \\\\) resolved. */
    static QString unescapeText(const QString &text);
    /**
     * @p text escaped for a 3.0/4.0 text value: backslash, comma and semicolon, and line
     * breaks (LF, CR LF, CR) as "\\n".
     */
    static QString escapeText(const QString &text);
    /** @p text split at every @p separator not preceded by a backslash; each part unescaped. */
    static QStringList splitUnescaped(const QString &text, QChar separator);

    /** Quoted-printable bytes decoded; soft line breaks must already be joined. */
    static QByteArray decodeQuotedPrintable(const QByteArray &encoded);
    /**
     * @p data as quoted-printable, with soft line breaks keeping lines under 76 octets; the
     * first line already holds @p firstLineUsed octets (the property's name and parameters).
     */
    static QByteArray encodeQuotedPrintable(const QByteArray &data, const QByteArray &lineBreak, int firstLineUsed);

    /**
     * @p bytes as text in @p charset (empty: UTF-8, else Latin-1 when not valid UTF-8); @p known
     * false for a charset not known, whose bytes are read as without one.
     */
    static QString decodeText(const QByteArray &bytes, const QByteArray &charset, bool *known = nullptr);
    /** Whether decodeText() knows @p charset. */
    static bool isKnownCharset(const QByteArray &charset);
    /** Whether @p charset names UTF-8, as an empty one does. */
    static bool isUtf8(const QByteArray &charset);

    /** Whether @p encoded (blanks allowed) is valid Base64, checked without decoding it. */
    static bool isValidBase64(const QByteArray &encoded);
    /** Base64 @p encoded (blanks allowed) decoded; @p ok false when it is not valid Base64. */
    static QByteArray decodeBase64(const QByteArray &encoded, bool *ok);

    /** The bytes of a "data:" URI @p uri; @p ok false when it is not one or its payload is not valid. */
    static QByteArray decodeDataUri(const QString &uri, bool *ok);

    /**
     * The property line @p head ":" @p value folded into lines of at most 75 octets, each ended
     * by @p lineBreak. Folds fall inside the value only, never inside a UTF-8 sequence: a head
     * longer than a line keeps a line of its own, up to its ':'.
     */
    static QByteArray fold(const QByteArray &head, const QByteArray &value, const QByteArray &lineBreak);

    /**
     * Whether @p value is a date, or a date and a time, as BDAY holds it: "1985-04-12",
     * "19850412", "1985-04", "1985", "--0412", "--04-12", "---12", each optionally followed by
     * "T" and a time ("T10", "T1022", "T102200", "T10:22:00", seconds with a fraction, then
     * "Z" or an offset). Month, day and time must exist ("2001-02-29" is no date).
     */
    static bool isDateValue(const QString &value);

    // Property and parameter names, upper case as the parser stores them.
    static const QByteArray BeginCard; ///< "BEGIN:VCARD"
    static const QByteArray EndCard; ///< "END:VCARD"
    static const QByteArray Version; ///< "VERSION"
    static const QByteArray Fn; ///< "FN"
    static const QByteArray N; ///< "N"
    static const QByteArray Org; ///< "ORG"
    static const QByteArray Email; ///< "EMAIL"
    static const QByteArray Tel; ///< "TEL"
    static const QByteArray Photo; ///< "PHOTO"
    static const QByteArray Categories; ///< "CATEGORIES"
    static const QByteArray Uid; ///< "UID"
    static const QByteArray Note; ///< "NOTE"
    static const QByteArray Bday; ///< "BDAY"
    static const QByteArray Nickname; ///< "NICKNAME"
    static const QByteArray Title; ///< "TITLE"
    static const QByteArray Impp; ///< "IMPP"
    static const QByteArray TypeParameter; ///< "TYPE"
    static const QByteArray PrefParameter; ///< "PREF"
    static const QByteArray EncodingParameter; ///< "ENCODING"
    static const QByteArray CharsetParameter; ///< "CHARSET"
    static const QByteArray ValueParameter; ///< "VALUE"
    static const QByteArray QuotedPrintable; ///< "QUOTED-PRINTABLE", a value of ENCODING
};

#endif
