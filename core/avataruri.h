// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_AVATARURI_H
#define ORVEL_AVATARURI_H

#include <LumoPeople/lumopeople_export.h>

#include <QString>

namespace Orvel
{
/**
 * The avatar image URIs of persons and contacts, which the persons model and the QML
 * module hand out and the QML module's image provider serves.
 */
namespace AvatarUri
{
/** The name under which the image provider serves avatars: "orvel-avatar". */
LUMOPEOPLE_EXPORT QString providerName();

/**
 * An avatar URI of the person or contact @p personUri: "image://", the provider's name,
 * "/", the Base64 of the UTF-8 text, "#" and a number drawn anew on every call, so that
 * no image cache keyed by URI returns an earlier picture.
 */
LUMOPEOPLE_EXPORT QString forPerson(const QString &personUri);
}
}

#endif
