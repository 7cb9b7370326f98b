/*
 * Hands contact changes from QML to the static functions of PersonPluginManager and returns their
 * result, keeping no state.
 */
#include "declarativepersonpluginmanager.h"

#include <LumoPeople/personpluginmanager.h>

bool DeclarativePersonPluginManager::addContact(const QVariantMap &properties)
{
    return Orvel::PersonPluginManager::addContact(properties);
}

bool DeclarativePersonPluginManager::deleteContact(const QString &uri)
{
    return Orvel::PersonPluginManager::deleteContact(uri);
}
