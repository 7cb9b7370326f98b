// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_LISTINGCOMMANDS_H
#define LUMOPEOPLE_LISTINGCOMMANDS_H

#include "personcatalog.h"

#include <LumoPeople/match.h>

#include <QObject>
#include <QVector>

/**
 * The commands that print persons: list, show and duplicates, as text or as JSON.
 * Each runs over a loaded catalog and reports its exit code through finished(). Records
 * are written out one by one as they are made, never gathered into one text first.
 */
class ListingCommands : public QObject
{
    Q_OBJECT
public:
    ListingCommands(PersonCatalog *catalog, bool json, QObject *parent = nullptr);
    ~ListingCommands() override;

    void list();
    void show(const QString &id);
    /**
     * Starts the duplicates finder, by the exact rule or, with @p extended, in its
     * extended mode, whose matches also show their confidence; finished() follows when
     * it has reported.
     */
    void duplicates(bool extended);

Q_SIGNALS:
    void finished(int exitCode);

private:
    void listAsText(const QVector<PersonCatalog::ListedPerson> &persons) const;
    /** Prints @p matches, sorted by the first person's name and then by the two IDs. */
    void printDuplicates(const QList<Orvel::Match> &matches, bool withConfidence) const;
    /** Says why there is nothing to list, when there is nothing. */
    void reportEmptyState() const;

    PersonCatalog *const m_catalog;
    const bool m_json;
};

#endif
