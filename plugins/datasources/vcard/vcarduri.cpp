#include "vcarduri.h"

#include <QUrl>

const QString VCardUri::Scheme = QStringLiteral("vcard");

namespace
{
const QLatin1String UriPrefix("vcard:");
const QChar FragmentSeparator = QLatin1Char('#');
const QChar PositionMarker = QLatin1Char('@');

QString encodedPath(const QString &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/")));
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
    return UriPrefix + encodedPath(path) + FragmentSeparator + QString::fromLatin1(QUrl::toPercentEncoding(uid));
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
