#ifndef ORVEL_AVATARURI_H
#define ORVEL_AVATARURI_H

#include <QString>

/** The avatar image URIs that QML hands to the plugin's image provider. */
namespace AvatarUri
{
/** The name under which the image provider serves avatars. */
QString providerName();

/**
 * An avatar URI of the person or contact @p personUri: the provider's scheme, the
 * Base64 of the UTF-8 text, "#" and a number drawn anew on every call, so that no
 * image cache keyed by URI returns an earlier picture.
 */
QString forPerson(const QString &personUri);
}

#endif
