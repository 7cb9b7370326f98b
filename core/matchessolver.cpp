// SPDX-License-Identifier: LGPL-2.1-or-later
#include "matchessolver.h"

#include "corelogging.h"
#include "persongroups.h"
#include "personmanager.h"
#include "personsmodel.h"

#include <QStringList>

using namespace Orvel;

namespace
{
// Turns accepted pairs of rows into one merge call per linked group. start() only queues
// startMatching(), which reads both person URIs of each match, joins them in PersonGroups and then
// hands each resulting group to PersonManager. Matches A-B, C-D and B-C thus cause one call for
// four persons instead of three calls.
const char s_mergeFailedWarning[] = "error: failing to merge contacts: ";
const char s_vanishedRowNote[] = "skipping a match whose row has left the model";
}

class Orvel::MatchesSolverPrivate
{
public:
    explicit MatchesSolverPrivate(const QList<Match> &matches)
        : matches(matches)
    {
    }
    Q_DISABLE_COPY(MatchesSolverPrivate)

    const QList<Match> matches;
};

// The rows are read through the matches' own persistent indexes, which follow their model.
MatchesSolver::MatchesSolver(const QList<Match> &matches, PersonsModel * /*model*/, QObject *parent)
    : VJob(parent)
    , d(new MatchesSolverPrivate(matches))
{
}

MatchesSolver::~MatchesSolver() = default;

void MatchesSolver::start()
{
    QMetaObject::invokeMethod(this, &MatchesSolver::startMatching, Qt::QueuedConnection);
}

void MatchesSolver::startMatching()
{
    PersonGroups persons;
    for (const Match &match : d->matches) {
        const QString first = match.firstIndex.data(PersonsModel::PersonUriRole).toString();
        const QString second = match.secondIndex.data(PersonsModel::PersonUriRole).toString();
        // A row that left the model names no person; the match links nothing.
        if (first.isEmpty() || second.isEmpty()) {
            qCDebug(LUMO_PEOPLE_CORE) << s_vanishedRowNote << first << second;
            continue;
        }
        persons.join(first, second);
    }

    // All URIs are read before the first merge, so whatever a merge does to the model cannot
    // change the grouping.
    const QVector<QStringList> groups = persons.groups();
    for (const QStringList &group : groups) {
        if (PersonManager::instance()->mergeContacts(group).isEmpty()) {
            qCWarning(LUMO_PEOPLE_CORE) << s_mergeFailedWarning << group;
        }
    }
    // Reached with no matches and after refused merges too, so the job finishes either way.
    emitResult();
}
