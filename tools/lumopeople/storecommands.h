// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_STORECOMMANDS_H
#define LUMOPEOPLE_STORECOMMANDS_H

#include <QStringList>
#include <QVariantMap>

class DatabaseAccess;
class PersonCatalog;

namespace Orvel
{
class NewContactPlace;
}

/**
 * The commands that change something: merge and unmerge in the person database, add and
 * delete through the editable data sources. Each returns the tool's exit code and
 * reports a refusal as one line on standard error. All but add run over a loaded
 * catalog; add creates its contact before the listing, which then shows it.
 */
class StoreCommands
{
public:
    StoreCommands(const PersonCatalog *catalog, const DatabaseAccess *database);

    /** Merges the persons and contacts @p ids name into one person and prints its URI. */
    int merge(const QStringList &ids) const;
    /** Dissolves the person @p id, or takes the contact @p id out of its person. */
    int unmerge(const QString &id) const;
    /**
     * Declares the persons or contacts @p id and @p otherId different human beings: every
     * contact of the one is stored as distinct from every contact of the other.
     */
    int declareDistinct(const QString &id, const QString &otherId) const;
    /** Deletes the contact @p id from the source that holds it; one on a server is synchronised first. */
    int remove(const QString &id) const;

    /**
     * Creates a contact from KEY=VALUE @p assignments in the editable source @p sourceId,
     * by default the one of this machine (InstalledSources::defaultId()); in a source with
     * collections in @p collection, or in the first collection when it has any. A source on a server is
     * synchronised first, and the server's answer awaited. Call before loading the catalog.
     */
    int add(const QStringList &assignments, const QString &collection, const QString &sourceId);
    /** Prints the URI of the contact add created, as the loaded catalog lists it. */
    int reportAdded() const;

private:
    /** Checks @p collection of @p place, or chooses one, for a new contact of @p properties. */
    int chooseCollection(const Orvel::NewContactPlace &place, const QString &collection, QVariantMap *properties);

    const PersonCatalog *const m_catalog;
    const DatabaseAccess *const m_database;
    QString m_addedUid;
    QString m_addedCollection;
    QString m_addedPlace; ///< where the collection lies
};

#endif
