// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcarduri.h"

#include <QUrl>

// Builds contact URIs by joining encoded pieces, and takes the absolute form apart again. The
// collection functions encode folder names, and their result goes unchanged into forFile() or
// forUid(), which encode only the last piece. An encoded piece holds no bare '?', so the first one
// in a URI built here starts the UID query, which readAbsolute() relies on.
const QString VCardUri::Scheme = QStringLiteral("vcard");

namespace
{
const QLatin1String UriPrefix("vcard:");
const QLatin1String AbsolutePrefix("vcard:/");
const QLatin1String UidQuery("?uid=");
const QChar Separator = QLatin1Char('/');

// Bytes from 0x80 up match no range, whether char is signed or not, so every byte of a non-ASCII
// character gets encoded.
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
    // For example "é" is the bytes C3 A9 and becomes "%C3%A9". The uchar casts keep such bytes
    // from giving a negative table index where char is signed.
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
    // Only the part written is converted; the rest of the buffer is uninitialized.
    return QString::fromLatin1(result.constData(), int(out - result.constData()));
}

QString percentDecoded(QStringView text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}
}

QString VCardUri::collection(const QStringList &name)
{
    // Each part encoded whole: a name of "/" itself (the root folder's) stays one part.
    QString collection;
    for (const QString &part : name) {
        if (!collection.isEmpty()) {
            collection += Separator;
        }
        collection += percentEncoded(part, false);
    }
    return collection;
}

QString VCardUri::absoluteCollection(const QString &path)
{
    return percentEncoded(path, true);
}

// Expects @p collection already encoded; encoding it here would turn its '%' into "%25".
QString VCardUri::forFile(const QString &collection, const QString &fileName)
{
    return UriPrefix + collection + Separator + percentEncoded(fileName, false);
}

QString VCardUri::forUid(const QString &collection, const QString &uid)
{
    return UriPrefix + collection + UidQuery + percentEncoded(uid, false);
}

// For "vcard:/home/me/work?uid=a%3Ab" the '?' is at 19, so the path is the 13 characters from 6,
// "/home/me/work", and the UID starts at 24 and decodes to "a:b". On false the outputs are left
// untouched.
bool VCardUri::readAbsolute(const QString &uri, QString *path, QString *uid)
{
    if (!uri.startsWith(AbsolutePrefix)) {
        return false;
    }
    const int query = uri.indexOf(QLatin1Char('?'));
    if (query < 0) {
        *path = percentDecoded(QStringView(uri).mid(UriPrefix.size()));
        *uid = QString();
        return true;
    }
    if (!QStringView(uri).mid(query).startsWith(UidQuery)) {
        return false;
    }
    *path = percentDecoded(QStringView(uri).mid(UriPrefix.size(), query - UriPrefix.size()));
    *uid = percentDecoded(QStringView(uri).mid(query + UidQuery.size()));
    return true;
}
