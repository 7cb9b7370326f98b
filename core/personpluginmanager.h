#ifndef ORVEL_PERSONPLUGINMANAGER_H
#define ORVEL_PERSONPLUGINMANAGER_H

#include <LumoPeople/lumopeople_export.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace Orvel
{
class BasePersonsDataSource;

/**
 * The process-wide registry of data sources.
 *
 * Data source plugins of the namespace "orvel/datasource" are loaded once, on the first
 * call of dataSourcePlugins() or dataSource(), and keyed by their dataSourceId().
 * The registry owns every source it holds.
 */
namespace PersonPluginManager
{
/** Whether plugins load on first use (the default). */
LUMOPEOPLE_EXPORT void setAutoloadDataSourcePlugins(bool autoload);

/**
 * Registers @p source under @p sourceId, replacing any other source of that id with a
 * warning; the replaced source is deleted later unless it is still registered under
 * another id. A null source is ignored with a warning; registering a source again under
 * its own id changes nothing.
 */
LUMOPEOPLE_EXPORT void addDataSource(const QString &sourceId, BasePersonsDataSource *source);

/**
 * Replaces every source by @p sources, dropping null entries. Old sources that are not
 * among them are deleted at once. Plugins are then never loaded automatically.
 */
LUMOPEOPLE_EXPORT void setDataSourcePlugins(const QHash<QString, BasePersonsDataSource *> &sources);

/** Every registered source. */
LUMOPEOPLE_EXPORT QList<BasePersonsDataSource *> dataSourcePlugins();

/** The source registered under @p sourceId, or null. */
LUMOPEOPLE_EXPORT BasePersonsDataSource *dataSource(const QString &sourceId);

/** Offers a new contact to every editable source; true when one created it. */
LUMOPEOPLE_EXPORT bool addContact(const QVariantMap &properties);

/**
 * Asks every editable source to delete @p uri; true when one deleted it. The deleted
 * contact then leaves its stored person, which disappears with its last contact; when
 * the person database refuses that, PersonManager::lastFailure() says why.
 */
LUMOPEOPLE_EXPORT bool deleteContact(const QString &uri);
}

}

#endif
