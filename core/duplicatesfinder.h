#ifndef ORVEL_DUPLICATESFINDER_H
#define ORVEL_DUPLICATESFINDER_H

#include <LumoPeople/lumopeople_export.h>

#include "match.h"

#include <LumoCoreAddons/vjob.h>

#include <QList>

#include <memory>

namespace Orvel
{
class DuplicatesFinderPrivate;
class PersonsModel;

/**
 * Searches a persons model for persons that may be the same human being.
 *
 * Searches the whole model, each person against every other, or one person set with
 * setSpecificPerson() against all others. The search runs on the next pass of the event
 * loop after start(); read results() when the job reports its result.
 */
class LUMOPEOPLE_EXPORT DuplicatesFinder : public VJob
{
    Q_OBJECT
public:
    /** A finder over @p model, which it does not own. */
    explicit DuplicatesFinder(PersonsModel *model, QObject *parent = nullptr);
    ~DuplicatesFinder() override;

    /** Searches only for matches of the person @p personUri from the next start() on; empty searches the whole model. */
    void setSpecificPerson(const QString &personUri);

    /**
     * The matches of the last finished search: in the whole model ordered by the later
     * row, then by the earlier; for a specific person in row order.
     */
    QList<Match> results() const;

public Q_SLOTS:
    void start() override;

private Q_SLOTS:
    void doSearch();
    void doSpecificSearch();

private:
    std::unique_ptr<DuplicatesFinderPrivate> const d;
};
}

#endif
