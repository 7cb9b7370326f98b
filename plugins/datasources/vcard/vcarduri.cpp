#include "vcarduri.h"

const QString VCardUri::Scheme = QStringLiteral("vcard");

namespace
{
const QLatin1String UriPrefix("vcard:");
const QLatin1String UidQuery("?uid=");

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
}

QString VCardUri::forFile(const QString &path)
{
    return UriPrefix + percentEncoded(path, true);
}

QString VCardUri::forUid(const QString &collection, const QString &uid)
{
    return UriPrefix + percentEncoded(collection, true) + UidQuery + percentEncoded(uid, false);
}
