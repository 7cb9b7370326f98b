// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_INSTALLEDSOURCES_H
#define LUMOPEOPLE_INSTALLEDSOURCES_H

#include <QList>
#include <QString>
#include <QStringList>

namespace Orvel
{
class BasePersonsDataSource;
class NewContactPlace;
class SourceDescription;
}

/**
 * The installed data sources as the tool sees them: only through what the sources tell
 * of themselves (the backend's interfaces beside the data source base), never by name.
 * Listing them loads the plugins.
 */
class InstalledSources
{
public:
    InstalledSources() = delete;

    /** The identifiers of the editable sources, the default one first, then in registry order. */
    static QStringList editableIds();
    /**
     * The source add writes into unless --source names another: the first editable one
     * that keeps its contacts on this machine (see Orvel::NewContactPlace); empty when none does.
     */
    static QString defaultId();
    /** The place where the source @p sourceId puts new contacts; null when it has none. */
    static Orvel::NewContactPlace *newContactPlace(const QString &sourceId);
    /** Every source, the default one first, then in registry order. */
    static QList<Orvel::BasePersonsDataSource *> sources();
    /** The sources that describe themselves, in the order of sources(). */
    static QList<Orvel::SourceDescription *> descriptions();
};

#endif
