// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personuri.h"

namespace
{
// Builds and recognises URIs made of a fixed prefix and a decimal number. Reading a number back
// undoes the building, with 0 as the answer for anything else.
const QString s_personUriPrefix = QStringLiteral("orvel://");
}

bool Orvel::isPersonUri(const QString &id)
{
    return id.startsWith(s_personUriPrefix);
}

qlonglong Orvel::personNumber(const QString &personUri)
{
    if (!isPersonUri(personUri)) {
        return 0;
    }
    const QStringView text = QStringView(personUri).mid(s_personUriPrefix.size());
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    // Printing the number back also rejects "+7", which toLongLong() reads as 7.
    if (!ok || number <= 0 || text != QString::number(number)) {
        return 0;
    }
    return number;
}

QString Orvel::personUriForNumber(qlonglong number)
{
    return personUriForNumber(QString::number(number));
}

QString Orvel::personUriForNumber(const QString &number)
{
    return s_personUriPrefix + number;
}
