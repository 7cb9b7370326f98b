// SPDX-License-Identifier: LGPL-2.1-or-later
#include "installedsources.h"

#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/basepersonsdatasourcev2.h>
#include <LumoPeopleBackend/newcontactplace.h>
#include <LumoPeopleBackend/sourcedescription.h>

#include <algorithm>

// Finds out what the installed data sources can do by casting the plugins to interfaces, asking
// the plugin manager on each call and keeping no state. The editable and the describing sources
// are filtered from this list, so they inherit its order with the default in front.
QList<Orvel::BasePersonsDataSource *> InstalledSources::sources()
{
    QList<Orvel::BasePersonsDataSource *> all = Orvel::PersonPluginManager::dataSourcePlugins();
    // The default first: it is what the user meets first, in the help as in add.
    std::stable_partition(all.begin(), all.end(), [defaultSource = Orvel::PersonPluginManager::dataSource(defaultId())](Orvel::BasePersonsDataSource *source) {
        // The partition is stable: sources A, B, C with the default B become B, A, C.
        return source == defaultSource;
    });
    return all;
}

QStringList InstalledSources::editableIds()
{
    QStringList ids;
    const QList<Orvel::BasePersonsDataSource *> all = sources();
    for (Orvel::BasePersonsDataSource *source : all) {
        if (qobject_cast<Orvel::BasePersonsDataSourceV2 *>(source)) {
            ids.append(source->dataSourceId());
        }
    }
    return ids;
}

QString InstalledSources::defaultId()
{
    // Asks the plugin manager and not sources(), which itself calls defaultId(); the two would
    // call each other without end.
    const QList<Orvel::BasePersonsDataSource *> all = Orvel::PersonPluginManager::dataSourcePlugins();
    const auto found = std::find_if(all.cbegin(), all.cend(), [](Orvel::BasePersonsDataSource *source) {
        // Both interfaces are needed: an editable source that names no place for new contacts is
        // passed over.
        return qobject_cast<Orvel::BasePersonsDataSourceV2 *>(source) && qobject_cast<Orvel::NewContactPlace *>(source);
    });
    return found == all.cend() ? QString() : (*found)->dataSourceId();
}

Orvel::NewContactPlace *InstalledSources::newContactPlace(const QString &sourceId)
{
    return qobject_cast<Orvel::NewContactPlace *>(Orvel::PersonPluginManager::dataSource(sourceId));
}

QList<Orvel::SourceDescription *> InstalledSources::descriptions()
{
    QList<Orvel::SourceDescription *> described;
    const QList<Orvel::BasePersonsDataSource *> all = sources();
    for (Orvel::BasePersonsDataSource *source : all) {
        if (auto *description = qobject_cast<Orvel::SourceDescription *>(source)) {
            described.append(description);
        }
    }
    return described;
}
