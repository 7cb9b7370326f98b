// SPDX-License-Identifier: LGPL-2.1-or-later
#include "avatarimageprovider.h"

#include "declarativelogging.h"

#include <LumoPeople/persondata.h>

#include <QImage>

namespace
{
// The part of an avatar id before the first "#", whatever follows it.
QString personKey(const QString &id)
{
    const int hash = id.indexOf(QLatin1Char('#'));
    return hash < 0 ? id : id.left(hash);
}

// The requested size within MaximumSide on either side, its proportions kept.
QSize boundedSize(const QSize &requested)
{
    const QSize limit(AvatarImageProvider::MaximumSide, AvatarImageProvider::MaximumSide);
    if (requested.width() <= limit.width() && requested.height() <= limit.height()) {
        return requested;
    }
    // 8192 x 2048 becomes 4096 x 1024. For 100000 x 1 the height would round down to 0, so it is
    // raised to 1.
    return requested.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}
}

AvatarImageProvider::AvatarImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Pixmap)
{
}

QPixmap AvatarImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QByteArray bytes = QByteArray::fromBase64(personKey(id).toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (bytes.isEmpty()) {
        qCDebug(LUMO_PEOPLE_DECLARATIVE) << "AvatarImageProvider:" << id << "could not be decoded as a person uri";
        return QPixmap();
    }
    // Up to the first NUL, if any.
    const QString personUri = QString::fromUtf8(bytes.constData());
    if (personUri.isEmpty()) {
        qCDebug(LUMO_PEOPLE_DECLARATIVE) << "AvatarImageProvider:"
                                         << "passed person uri" << personUri << "was not valid utf8";
        return QPixmap();
    }
    const Orvel::PersonData person(personUri);
    if (!person.isValid()) {
        qCDebug(LUMO_PEOPLE_DECLARATIVE) << "AvatarImageProvider:"
                                         << "No contact found with person uri" << personUri;
        return QPixmap();
    }

    // An image without sourceSize asks with an empty size: it gets the picture as the person data gives it.
    const QImage picture = person.picture(requestedSize.isEmpty() ? QSize() : boundedSize(requestedSize));
    if (picture.isNull()) {
        return QPixmap();
    }
    if (size) {
        *size = picture.size();
    }
    return QPixmap::fromImage(picture);
}
