// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_AVATARIMAGEPROVIDER_H
#define ORVEL_AVATARIMAGEPROVIDER_H

#include <QQuickImageProvider>

/**
 * Serves the pictures of persons to QML images whose source is an avatar URI
 * ("image://orvel-avatar/" + Base64 of a person or contact URI + "#" + anything).
 *
 * Every request looks the person up anew, but its picture is decoded once per size (see
 * Orvel::PersonData::picture()). Without a requested size the picture comes at its own
 * size, or within 512 pixels on a side when it is larger; otherwise scaled to exactly the
 * requested size, which is bounded so that no request allocates more than a large picture
 * needs.
 */
class AvatarImageProvider : public QQuickImageProvider
{
public:
    AvatarImageProvider();

    /** The largest width and height of a scaled picture. */
    static constexpr int MaximumSide = 4096;

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;
};

#endif
