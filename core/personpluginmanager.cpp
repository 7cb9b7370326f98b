// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personpluginmanager.h"

#include "corelogging.h"
#include "global.h"
#include "personmanager.h"

#include <LumoPeopleBackend/basepersonsdatasourcev2.h>
#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoCoreAddons/vpluginmetadata.h>

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>

using namespace Orvel;

namespace
{
const QString s_dataSourceNamespace = QStringLiteral(LUMO_DATASOURCE_PLUGIN_NAMESPACE);

class PersonPluginManagerPrivate
{
public:
    Q_DISABLE_COPY(PersonPluginManagerPrivate)
    PersonPluginManagerPrivate() = default;

    ~PersonPluginManagerPrivate()
    {
        deleteSourcesExcept({});
    }

    /** Loads the plugins when that is due; the caller holds the mutex. */
    void loadIfDue();

    /** Deletes every registered source that is not among @p kept, each once. */
    void deleteSourcesExcept(const QSet<BasePersonsDataSource *> &kept);

    /** The registered sources in registry order, copied: callers may change the registry meanwhile. */
    QList<BasePersonsDataSource *> sources() const
    {
        QList<BasePersonsDataSource *> result;
        result.reserve(order.size());
        for (const QString &sourceId : order) {
            result.append(dataSources.value(sourceId));
        }
        return result;
    }

    /** Registers @p source under @p sourceId; a new identifier goes last, a known one keeps its place. */
    void insert(const QString &sourceId, BasePersonsDataSource *source)
    {
        if (!dataSources.contains(sourceId)) {
            order.append(sourceId);
        }
        dataSources.insert(sourceId, source);
    }

    QHash<QString, BasePersonsDataSource *> dataSources;
    QStringList order; ///< the identifiers of dataSources, in registry order
    std::atomic<bool> autoload{true};
    std::atomic<bool> oneShot{false};
    // Once true it is never reset, so switching autoloading on again later loads nothing more.
    bool loaded = false;
    // Not recursive, and held while plugins are created and while replaced sources are deleted. A
    // source's constructor or destructor that calls a locking function of the manager would
    // therefore deadlock.
    QMutex mutex;
};

Q_GLOBAL_STATIC(PersonPluginManagerPrivate, s_registry)

void PersonPluginManagerPrivate::loadIfDue()
{
    if (loaded || !autoload) {
        return;
    }
    const QVector<VPluginMetaData> plugins = VPluginMetaData::findPlugins(s_dataSourceNamespace);
    const QVariantList arguments{QVariantMap{{BasePersonsDataSource::OneShotArgument, oneShot.load()}}};
    for (const VPluginMetaData &data : plugins) {
        const VPluginFactory::Result<BasePersonsDataSource> result = VPluginFactory::instantiatePlugin<BasePersonsDataSource>(data, nullptr, arguments);
        if (!result) {
            qCWarning(LUMO_PEOPLE_CORE) << "Failed to create data source " << result.errorText << data.fileName();
            continue;
        }
        const QString sourceId = result.plugin->dataSourceId();
        if (dataSources.contains(sourceId)) {
            qCDebug(LUMO_PEOPLE_CORE) << "Plugin" << sourceId << "was already loaded manually, ignoring...";
            result.plugin->deleteLater();
            continue;
        }
        insert(sourceId, result.plugin);
    }
    // A plugin that failed is not tried again.
    loaded = true;
}

// The hash itself is not changed and still holds the deleted pointers afterwards, so the caller
// must replace it or be discarding it.
void PersonPluginManagerPrivate::deleteSourcesExcept(const QSet<BasePersonsDataSource *> &kept)
{
    // One source may be registered under several identifiers.
    const QList<BasePersonsDataSource *> registered = dataSources.values();
    const QSet<BasePersonsDataSource *> unique(registered.cbegin(), registered.cend());
    for (BasePersonsDataSource *source : unique) {
        if (!kept.contains(source)) {
            delete source;
        }
    }
}

/** The editable sources, in registry order. */
QList<BasePersonsDataSourceV2 *> editableSources()
{
    QList<BasePersonsDataSourceV2 *> editables;
    const QList<BasePersonsDataSource *> sources = s_registry->sources();
    for (BasePersonsDataSource *source : sources) {
        if (auto *editable = qobject_cast<BasePersonsDataSourceV2 *>(source)) {
            editables.append(editable);
        }
    }
    return editables;
}
}

void PersonPluginManager::setOneShot(bool oneShot)
{
    s_registry->oneShot = oneShot;
}

bool PersonPluginManager::isOneShot()
{
    return s_registry->oneShot;
}

void PersonPluginManager::setAutoloadDataSourcePlugins(bool autoload)
{
    // Matters only until loading has happened; sources already registered stay when this is turned
    // off.
    s_registry->autoload = autoload;
}

void PersonPluginManager::addDataSource(const QString &sourceId, BasePersonsDataSource *source)
{
    if (!source) {
        qCWarning(LUMO_PEOPLE_CORE) << "Ignoring a null data source for" << sourceId;
        return;
    }
    PersonPluginManagerPrivate *const registry = s_registry;
    QMutexLocker locker(&registry->mutex);
    BasePersonsDataSource *const old = registry->dataSources.value(sourceId);
    if (old == source) {
        return;
    }
    registry->insert(sourceId, source);
    if (old) {
        qCWarning(LUMO_PEOPLE_CORE) << "Attempting to load data source that is already loaded, overriding!";
        // A source also registered under another identifier is still in use there.
        if (std::find(registry->dataSources.cbegin(), registry->dataSources.cend(), old) == registry->dataSources.cend()) {
            old->deleteLater();
        }
    }
}

void PersonPluginManager::setDataSourcePlugins(const QHash<QString, BasePersonsDataSource *> &sources)
{
    PersonPluginManagerPrivate *const registry = s_registry;
    QMutexLocker locker(&registry->mutex);
    const QList<BasePersonsDataSource *> given = sources.values();
    // A source handed in again stays alive; it is registered anew below.
    registry->deleteSourcesExcept(QSet<BasePersonsDataSource *>(given.cbegin(), given.cend()));
    registry->dataSources.clear();
    registry->order.clear();
    // A hash has no order of its own: the identifiers give one.
    QStringList sourceIds = sources.keys();
    std::sort(sourceIds.begin(), sourceIds.end());
    for (const QString &sourceId : qAsConst(sourceIds)) {
        if (BasePersonsDataSource *const source = sources.value(sourceId)) {
            registry->insert(sourceId, source);
        }
    }
    registry->loaded = true;
}

QList<BasePersonsDataSource *> PersonPluginManager::dataSourcePlugins()
{
    PersonPluginManagerPrivate *const registry = s_registry;
    QMutexLocker locker(&registry->mutex);
    registry->loadIfDue();
    return registry->sources();
}

BasePersonsDataSource *PersonPluginManager::dataSource(const QString &sourceId)
{
    PersonPluginManagerPrivate *const registry = s_registry;
    QMutexLocker locker(&registry->mutex);
    registry->loadIfDue();
    // Null when nothing is registered under the identifier.
    return registry->dataSources.value(sourceId);
}

bool PersonPluginManager::addContact(const QVariantMap &properties)
{
    // One source creates it: each other one would create a contact of its own.
    const QList<BasePersonsDataSourceV2 *> editables = editableSources();
    return std::any_of(editables.cbegin(), editables.cend(), [&properties](BasePersonsDataSourceV2 *source) {
        return source->addContact(properties);
    });
}

bool PersonPluginManager::addContact(const QVariantMap &properties, const QString &sourceId)
{
    auto *const source = qobject_cast<BasePersonsDataSourceV2 *>(s_registry->dataSources.value(sourceId));
    if (!source) {
        qCWarning(LUMO_PEOPLE_CORE) << "Cannot add a contact: no editable data source" << sourceId;
        return false;
    }
    return source->addContact(properties);
}

bool PersonPluginManager::deleteContact(const QString &uri)
{
    bool deleted = false;
    // Every source is asked: the one that holds the contact says so by deleting it.
    const QList<BasePersonsDataSourceV2 *> editables = editableSources();
    for (BasePersonsDataSourceV2 *source : editables) {
        deleted = source->deleteContact(uri) || deleted;
    }
    // A person keeps no contact that is gone, and goes with its last one.
    if (deleted && !isPersonUri(uri)) {
        PersonManager *const manager = PersonManager::instance();
        if (!manager->personUriForContact(uri).isNull()) {
            manager->unmergeContact(uri);
        }
    }
    return deleted;
}
