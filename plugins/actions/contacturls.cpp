#include "contacturls.h"

#include <QRegularExpression>

namespace
{
const QString MailScheme = QStringLiteral("mailto");
const QString CallScheme = QStringLiteral("tel");

// The characters that a mailto: address holds as they are; all else is percent-encoded.
// Not ",", which would start a second recipient.
const QByteArray MailAddressCharacters = QByteArrayLiteral("!$'()*+;:@");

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

QString dialString(QString number);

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

/** What a dialer is given for @p number; empty when it holds no digit (see ContactUrls::callUrl()). */
QString dialString(QString number)
{
    number = withoutUriParameters(number);
    if (number.startsWith(QLatin1Char('+'))) {
        // Dialled from abroad, the 0 in brackets is left out.
        number.remove(trunkPrefix());
    }
    QString dialed;
    bool hasDigit = false;
    for (const QChar c : qAsConst(number)) {
        if (c.isDigit()) {
            dialed.append(QLatin1Char(char('0' + c.digitValue())));
            hasDigit = true;
        } else if (const int letter = letterIndex(c); letter >= 0) {
            dialed.append(QLatin1Char(KeypadDigits[letter]));
        } else if (c == QLatin1Char('+')) {
            if (dialed.isEmpty()) {
                dialed.append(c);
            }
        } else if (c == QLatin1Char('*') || c == QLatin1Char('#')) {
            dialed.append(c);
        } else if ((c == QLatin1Char(',') || c == QLatin1Char(';')) && hasDigit) {
            dialed.append(c);
        }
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
    if (!url.isValid() || url.scheme().isEmpty() || url.isLocalFile()) {
        return QUrl();
    }
    return url;
}
