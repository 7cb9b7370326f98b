// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contacturls.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace
{
const QString MailScheme = QStringLiteral("mailto");
const QString CallScheme = QStringLiteral("tel");
const QString CallUriPrefix = CallScheme + QLatin1Char(':');

// The schemes of chat addresses, in alphabetical order. An address of any other scheme
// could start some other program (a shell, a script, a file share) with what a card says.
const QString ChatSchemes[] = {QStringLiteral("aim"),  QStringLiteral("gg"),    QStringLiteral("icq"),  QStringLiteral("im"),
                               QStringLiteral("irc"),  QStringLiteral("ircs"),  QStringLiteral("matrix"), QStringLiteral("msnim"),
                               QStringLiteral("sip"),  QStringLiteral("sips"),  QStringLiteral("skype"), QStringLiteral("tg"),
                               QStringLiteral("xmpp"), QStringLiteral("ymsgr")};

// The characters that a mailto: address holds as they are; all else is percent-encoded.
// Not ",", which would start a second recipient.
const QByteArray MailAddressCharacters = QByteArrayLiteral("!$'()*+;:@");

// The words that introduce an extension after a number: "555-1234 ext. 5", "555-1234 x5".
// The extension is dialled after a pause ("tel:5551234,5") rather than given as the
// ";ext=5" of a tel: URI: dialers and softphones act on the pause, few on the parameter.
const char *const ExtensionMarkers[] = {"ext", "extn", "extension", "x"};

// The digits of the keypad keys of the letters a to z.
const char KeypadDigits[] = "22233344455566677778889999";

/** The place of the ASCII letter @p c in the alphabet, or -1 for any other character. */
int letterIndex(QChar c)
{
    const ushort code = c.unicode();
    if (code >= 'a' && code <= 'z') {
        return code - 'a';
    }
    if (code >= 'A' && code <= 'Z') {
        return code - 'A';
    }
    return -1;
}

/** The ASCII digit of the digit @p c, of any script. */
QLatin1Char asciiDigit(QChar c)
{
    return QLatin1Char(char('0' + c.digitValue()));
}

/** The trunk prefix written into international numbers, as in "+49 (0)30 1234". */
const QRegularExpression &trunkPrefix()
{
    static const QRegularExpression expression(QStringLiteral("\\(\\s*0\\s*\\)"));
    return expression;
}

/** A parameter of a number written as a tel: URI, as in "+1-201-555-0123;ext=456". */
const QRegularExpression &uriParameter()
{
    static const QRegularExpression expression(QStringLiteral(";\\s*([A-Za-z][A-Za-z0-9-]*)\\s*=([^;]*)"));
    return expression;
}

QString dialString(const QString &written);

/**
 * @p number without the parameters it carries as a tel: URI; an extension among them
 * is dialled after a pause, the others are no part of what is dialled.
 */
QString withoutUriParameters(const QString &number)
{
    QRegularExpressionMatchIterator parameters = uriParameter().globalMatch(number);
    if (!parameters.hasNext()) {
        return number;
    }
    QString dialled = number.left(parameters.peekNext().capturedStart());
    while (parameters.hasNext()) {
        const QRegularExpressionMatch parameter = parameters.next();
        if (parameter.captured(1).compare(QLatin1String("ext"), Qt::CaseInsensitive) == 0) {
            const QString extension = dialString(parameter.captured(2));
            if (!extension.isEmpty()) {
                dialled += QLatin1Char(',') + extension;
            }
        }
    }
    return dialled;
}

/** @p number without the scheme of a number written as a tel: URI ("tel:+1-555-0100"). */
QString withoutCallScheme(const QString &number)
{
    if (!number.startsWith(CallUriPrefix, Qt::CaseInsensitive)) {
        return number;
    }
    return QUrl::fromPercentEncoding(QStringView(number).mid(CallUriPrefix.size()).toUtf8());
}

/** Whether @p c joins the groups of a number, so that letters after it still belong to it ("1-800-FLOWERS"). */
bool joinsGroups(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('.');
}

/** Whether each of @p word is a letter of the keypad. */
bool isKeypadWord(QStringView word)
{
    return std::all_of(word.cbegin(), word.cend(), [](QChar c) {
        return letterIndex(c) >= 0;
    });
}

/**
 * Where the comment at @p start of @p number ends, after its closing bracket: text in
 * brackets that holds a letter, as in "555 0100 (office)"; -1 when none starts there.
 * "(030)" and "(0)" are part of the number.
 */
int commentEnd(const QString &number, int start)
{
    const QChar open = number.at(start);
    if (open != QLatin1Char('(') && open != QLatin1Char('[')) {
        return -1;
    }
    const int close = number.indexOf(open == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char(']'), start + 1);
    const int end = close < 0 ? number.size() : close + 1;
    const QStringView text = QStringView(number).mid(start, end - start);
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isLetter();
    })
        ? end
        : -1;
}

/**
 * The digits of the extension that @p marker introduces at @p end in @p number, as
 * "ext. 5" or "x5" do after a number; empty when @p marker is no such word or no digit follows.
 */
QString extensionAfter(QStringView marker, const QString &number, int end)
{
    const bool isMarker = std::any_of(std::cbegin(ExtensionMarkers), std::cend(ExtensionMarkers), [marker](const char *word) {
        return marker.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    });
    if (!isMarker) {
        return QString();
    }
    while (end < number.size() && (number.at(end).isSpace() || number.at(end) == QLatin1Char('.') || number.at(end) == QLatin1Char(':'))) {
        ++end;
    }
    QString extension;
    for (; end < number.size() && number.at(end).isDigit(); ++end) {
        extension.append(asciiDigit(number.at(end)));
    }
    return extension;
}

/** What a dialer is given for @p written; empty when it holds no digit (see ContactUrls::callUrl()). */
QString dialString(const QString &written)
{
    QString number = withoutUriParameters(withoutCallScheme(written.trimmed()));
    if (number.startsWith(QLatin1Char('+'))) {
        // Dialled from abroad, the 0 in brackets is left out.
        number.remove(trunkPrefix());
    }
    QString dialed;
    bool hasDigit = false;
    // Whether letters here would continue the number's last group, as a vanity number's do.
    bool joined = false;
    bool afterComment = false;
    for (int i = 0; i < number.size();) {
        const QChar c = number.at(i);
        if (c.isLetter()) {
            int end = i;
            while (end < number.size() && number.at(end).isLetter()) {
                ++end;
            }
            const QStringView word = QStringView(number).mid(i, end - i);
            i = end;
            if (!hasDigit) {
                // A label before the number, as in "Mobile: 0171 2345678".
                continue;
            }
            if (const QString extension = extensionAfter(word, number, end); !extension.isEmpty()) {
                dialed += QLatin1Char(',') + extension;
                break;
            }
            if (!joined || afterComment || !isKeypadWord(word)) {
                // A word after the number, as in "555 0100 office", ends it.
                break;
            }
            for (const QChar letter : word) {
                dialed.append(QLatin1Char(KeypadDigits[letterIndex(letter)]));
            }
            continue;
        }
        if (const int end = commentEnd(number, i); end >= 0) {
            afterComment = true;
            joined = false;
            i = end;
            continue;
        }
        if (c.isDigit()) {
            dialed.append(asciiDigit(c));
            hasDigit = true;
            joined = true;
        } else if (!joinsGroups(c)) {
            joined = false;
            if (c == QLatin1Char('+')) {
                if (dialed.isEmpty()) {
                    dialed.append(c);
                }
            } else if (c == QLatin1Char('*') || c == QLatin1Char('#')) {
                dialed.append(c);
            } else if ((c == QLatin1Char(',') || c == QLatin1Char(';')) && hasDigit) {
                dialed.append(c);
            }
        }
        ++i;
    }
    return hasDigit ? dialed : QString();
}
}

QUrl ContactUrls::mailUrl(const QString &address)
{
    if (address.isEmpty()) {
        return QUrl();
    }
    QUrl url;
    url.setScheme(MailScheme);
    url.setPath(QString::fromLatin1(QUrl::toPercentEncoding(address, MailAddressCharacters)), QUrl::StrictMode);
    return url;
}

QUrl ContactUrls::callUrl(const QString &number)
{
    const QString dialed = dialString(number);
    if (dialed.isEmpty()) {
        return QUrl();
    }
    QUrl url;
    url.setScheme(CallScheme);
    // "#" is percent-encoded, as a tel: URI wants it.
    url.setPath(dialed, QUrl::DecodedMode);
    return url;
}

QUrl ContactUrls::chatUrl(const QString &uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !isChatScheme(url.scheme())) {
        return QUrl();
    }
    return url;
}

bool ContactUrls::isChatScheme(const QString &scheme)
{
    return std::binary_search(std::cbegin(ChatSchemes), std::cend(ChatSchemes), scheme);
}
