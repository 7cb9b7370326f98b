// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_MATCHESSOLVER_H
#define ORVEL_MATCHESSOLVER_H

#include <LumoPeople/lumopeople_export.h>

#include "match.h"

#include <LumoCoreAddons/vjob.h>

#include <QList>

#include <memory>

namespace Orvel
{
class MatchesSolverPrivate;
class PersonsModel;

/**
 * Merges the persons of accepted matches.
 *
 * Persons linked through any chain of the matches become one person, merged by one call
 * of PersonManager::mergeContacts on the next pass of the event loop after start(). Within
 * a group the persons are passed in the order in which they first appear in the matches,
 * so the first-named person survives; groups are merged in the order of their first
 * match. A refused merge is logged and does not stop the others; the job reports no error.
 */
class LUMOPEOPLE_EXPORT MatchesSolver : public VJob
{
    Q_OBJECT
public:
    /** A solver for @p matches over rows of @p model; the rows are read through the matches' own indexes. */
    MatchesSolver(const QList<Match> &matches, PersonsModel *model, QObject *parent = nullptr);
    ~MatchesSolver() override;

    void start() override;

private Q_SLOTS:
    void startMatching();

private:
    std::unique_ptr<MatchesSolverPrivate> const d;
};
}

#endif
