// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_QUICK_ROUNDAVATARPROVIDER_H
#define LUMOPEOPLE_QUICK_ROUNDAVATARPROVIDER_H

#include <QQuickImageProvider>

class QQmlEngine;

/**
 * Serves the avatars of the people module cropped into a circle, as the initials of a
 * person without a photo show: "image://lumopeople-round/" followed by what an avatar URI
 * holds after "image://orvel-avatar/". The middle square of the picture fills the circle,
 * whatever the picture's proportions.
 */
class RoundAvatarProvider : public QQuickImageProvider
{
public:
    /** The name under which QML asks for the round avatars. */
    static const QString Name;

    /** Asks the avatar provider of @p engine for the pictures. */
    explicit RoundAvatarProvider(QQmlEngine *engine);

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QQmlEngine *const m_engine;
};

#endif
