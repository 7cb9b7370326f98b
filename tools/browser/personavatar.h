// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_PERSONAVATAR_H
#define LUMOPEOPLE_BROWSER_PERSONAVATAR_H

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

/**
 * The round avatars of the browser: a person's photo cropped into a circle, or for a
 * person without one, the initials of the name on a circle of a colour of its own.
 */
class PersonAvatar
{
public:
    PersonAvatar() = delete;

    /** The initials of @p name: the first letters of its first and last words, in upper case; "?" when it has no letter or digit. */
    static QString initialsOf(const QString &name);

    /**
     * The colour of the circle behind the initials of @p name: the same name always has
     * the same colour, in this and every later run, and different names mostly differ.
     */
    static QColor colorOf(const QString &name);

    /** The initials of @p name in white on a circle of colorOf(@p name), @p side pixels across, transparent around it. */
    static QPixmap initials(const QString &name, int side);

    /** The middle square of @p photo scaled to @p side pixels and cropped into a circle, transparent around it. */
    static QPixmap cropped(const QImage &photo, int side);
};

#endif
