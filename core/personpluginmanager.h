// SPDX-License-Identifier: LGPL-2.1-or-later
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
 *
 * Registry order, in which dataSourcePlugins() lists the sources and addContact() offers
 * a new contact: the order of registration. Plugins come in the order they are found (Qt's
 * library paths one after another, the files of each by name), a source added by hand
 * after those registered before it, one replacing another in the place of the old one,
 * and the sources given to setDataSourcePlugins() in the order of their identifiers.
 */
namespace PersonPluginManager
{
/**
 * Asks for one-shot data sources (see BasePersonsDataSource::isOneShot()), for a program
 * that lists the contacts once and ends. Reaches the plugins loaded after the call: call
 * it before the first use of the registry.
 */
LUMOPEOPLE_EXPORT void setOneShot(bool oneShot);

/** Whether plugins are loaded as one-shot data sources; false unless setOneShot() said so. */
LUMOPEOPLE_EXPORT bool isOneShot();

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

/** Every registered source, in registry order. */
LUMOPEOPLE_EXPORT QList<BasePersonsDataSource *> dataSourcePlugins();

/** The source registered under @p sourceId, or null. */
LUMOPEOPLE_EXPORT BasePersonsDataSource *dataSource(const QString &sourceId);

/**
 * Creates a contact in one editable source: offered to them one after another, in
 * registry order, until one creates it; true when one did.
 */
LUMOPEOPLE_EXPORT bool addContact(const QVariantMap &properties);

/**
 * Creates a contact in the editable source registered under @p sourceId only; false,
 * with a warning when there is no such source.
 */
LUMOPEOPLE_EXPORT bool addContact(const QVariantMap &properties, const QString &sourceId);

/**
 * Asks every editable source to delete @p uri; true when one deleted it. The deleted
 * contact then leaves its stored person, which disappears with its last contact; when
 * the person database refuses that, PersonManager::lastFailure() says why.
 */
LUMOPEOPLE_EXPORT bool deleteContact(const QString &uri);
}

}

#endif
