// SPDX-License-Identifier: LGPL-2.1-or-later
#include "roundavatarprovider.h"

#include <LumoPeople/avataruri.h>

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

// Turns the pictures of another image provider into round ones. Each request looks that provider
// up in the engine, passes the id on unchanged, cuts out the middle square, scales it and paints
// it through a circular clip. A missing provider or picture gives a null pixmap.
const QString RoundAvatarProvider::Name = QStringLiteral("lumopeople-round");

RoundAvatarProvider::RoundAvatarProvider(QQmlEngine *engine)
    : QQuickImageProvider(QQuickImageProvider::Pixmap)
    , m_engine(engine)
{
}

QPixmap RoundAvatarProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    // The people module adds its provider when QML first imports it, after this one.
    auto *const avatars = dynamic_cast<QQuickImageProvider *>(m_engine->imageProvider(Orvel::AvatarUri::providerName()));
    if (!avatars) {
        return QPixmap();
    }
    // At its own size: a picture scaled to the square asked for would lose its proportions.
    QSize pictureSize;
    const QPixmap picture = avatars->requestPixmap(id, &pictureSize, QSize());
    if (picture.isNull()) {
        return QPixmap();
    }
    const int pictureSide = qMin(picture.width(), picture.height());
    // Both dimensions must be given to count: 64 by 48 gives a side of 48, while 64 by 0 keeps the
    // picture's own.
    const bool sized = requestedSize.width() > 0 && requestedSize.height() > 0;
    const int side = sized ? qMin(requestedSize.width(), requestedSize.height()) : pictureSide;
    // A picture of 300 by 200 is cut to 200 by 200, starting at x 50 and y 0.
    const QPixmap square = picture.copy((picture.width() - pictureSide) / 2, (picture.height() - pictureSide) / 2, pictureSide, pictureSide)
                               .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap round(side, side);
    // A new pixmap has undefined content, and the corners outside the circle are never painted.
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(round.rect()));
    painter.setClipPath(circle);
    painter.drawPixmap(0, 0, square);
    painter.end();
    if (size) {
        *size = round.size();
    }
    return round;
}
