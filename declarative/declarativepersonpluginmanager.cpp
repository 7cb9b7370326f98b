// SPDX-License-Identifier: LGPL-2.1-or-later
#include "declarativepersonpluginmanager.h"

#include <LumoPeople/personpluginmanager.h>

// Gives QML contact editing by handing each call straight to the static functions of
// Orvel::PersonPluginManager. The object keeps no state, and their boolean result goes back to QML
// unchanged.
bool DeclarativePersonPluginManager::addContact(const QVariantMap &properties)
{
    return Orvel::PersonPluginManager::addContact(properties);
}

bool DeclarativePersonPluginManager::addContact(const QVariantMap &properties, const QString &sourceId)
{
    return Orvel::PersonPluginManager::addContact(properties, sourceId);
}

bool DeclarativePersonPluginManager::deleteContact(const QString &uri)
{
    return Orvel::PersonPluginManager::deleteContact(uri);
}
