// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personactions.h"

#include "widgetslogging.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoCoreAddons/vpluginmetadata.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleBackend/abstractpersonaction.h>

#include <QAction>

#include <memory>
#include <vector>

namespace Orvel
{
// Gathers the actions for one person from the plugins found under the action namespace. It loads
// whichever plugins can be instantiated, asks each for its actions in turn, and then settles who
// owns the plugin objects. Until that last step they belong to the local vector.
QList<QAction *> actionsForPerson(const QString &personUri, QObject *parent)
{
    // Lives only for this call, so an action that needs the person later cannot keep a reference
    // to this object.
    const PersonData person(personUri);

    std::vector<std::unique_ptr<AbstractPersonAction>> plugins;
    const QVector<VPluginMetaData> found = VPluginMetaData::findPlugins(QStringLiteral(LUMO_ACTION_PLUGIN_NAMESPACE));
    for (const VPluginMetaData &data : found) {
        const VPluginFactory::Result<AbstractPersonAction> result = VPluginFactory::instantiatePlugin<AbstractPersonAction>(data);
        if (result) {
            qCDebug(LUMO_PEOPLE_WIDGETS) << "found plugin" << data.fileName();
            plugins.emplace_back(result.plugin);
        } else {
            qCDebug(LUMO_PEOPLE_WIDGETS) << "could not load plugin" << data.fileName() << result.errorText;
        }
    }

    QList<QAction *> actions;
    for (const std::unique_ptr<AbstractPersonAction> &plugin : plugins) {
        actions += plugin->actionsForPerson(person, parent);
    }
    // A plugin lives as long as the actions it made.
    if (parent) {
        // Each unique_ptr gives up its plugin here, because two owners would delete it twice.
        for (std::unique_ptr<AbstractPersonAction> &plugin : plugins) {
            plugin.release()->setParent(parent);
        }
    }
    return actions;
}
}
