#include "vcarduri.h"

#include <QUrl>

const QString VCardUri::Scheme = QStringLiteral("vcard");

namespace
{
const QLatin1String UriPrefix("vcard:");
const QChar FragmentSeparator = QLatin1Char('#');
const QChar PositionMarker = QLatin1Char('@');

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

/** @p text percent-encoded exactly as QUrl::toPercentEncoding() does, keeping '/' when @p keepSlashes; made for every file read. */
QString percentEncoded(const QString &text, bool keepSlashes)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    // Room for the worst case, every byte as three.
    QByteArray result(utf8.size() * 3, Qt::Uninitialized);
    char *out = result.data();
    for (const char c : utf8) {
        if (isUnreserved(c) || (keepSlashes && c == '/')) {
            *out++ = c;
        } else {
            *out++ = '%';
            *out++ = hex[uchar(c) >> 4];
            *out++ = hex[uchar(c) & 0xf];
        }
    }
    return QString::fromLatin1(result.constData(), int(out - result.constData()));
}

QString encodedPath(const QString &path)
{
    return percentEncoded(path, true);
}

QString decoded(const QStringRef &text)
{
    return QUrl::fromPercentEncoding(text.toLatin1());
}
}

QString VCardUri::forFile(const QString &path)
{
    return UriPrefix + encodedPath(path);
}

QString VCardUri::forUid(const QString &path, const QString &uid)
{
    return UriPrefix + encodedPath(path) + FragmentSeparator + percentEncoded(uid, false);
}

QString VCardUri::forPosition(const QString &path, int position)
{
    return UriPrefix + encodedPath(path) + FragmentSeparator + PositionMarker + QString::number(position);
}

bool VCardUri::parse(const QString &uri, Parts *parts)
{
    if (!uri.startsWith(UriPrefix)) {
        return false;
    }
    // Everything this source writes is ASCII; anything else was not made here.
    for (const QChar c : uri) {
        if (c.unicode() > 0x7e || c.unicode() < 0x21) {
            return false;
        }
    }
    const int separator = uri.indexOf(FragmentSeparator);
    const QStringRef path = uri.midRef(UriPrefix.size(), separator < 0 ? -1 : separator - UriPrefix.size());
    Parts result;
    result.path = decoded(path);
    if (!result.path.startsWith(QLatin1Char('/'))) {
        return false;
    }
    if (separator >= 0) {
        const QStringRef fragment = uri.midRef(separator + 1);
        if (fragment.startsWith(PositionMarker)) {
            bool ok = false;
            result.position = fragment.mid(1).toInt(&ok);
            if (!ok || result.position < 1) {
                return false;
            }
        } else {
            result.uid = decoded(fragment);
            if (result.uid.isEmpty()) {
                return false;
            }
        }
    }
    *parts = result;
    return true;
}
