// SPDX-License-Identifier: LGPL-2.1-or-later
#include "avataruri.h"

#include <QRandomGenerator>

namespace Orvel
{
QString AvatarUri::providerName()
{
    return QStringLiteral("orvel-avatar");
}

QString AvatarUri::forPerson(const QString &personUri)
{
    // Base64 never contains '#', so the first '#' in the URI starts the random number: the text
    // "a" gives "YQ==" before it.
    return QLatin1String("image://") + providerName() + QLatin1Char('/') + QString::fromLatin1(personUri.toUtf8().toBase64())
        + QLatin1Char('#') + QString::number(QRandomGenerator::system()->generate());
}
}
