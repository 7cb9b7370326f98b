// SPDX-License-Identifier: LGPL-2.1-or-later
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
 *
 * The exact mode, the default, proposes persons of exactly equal names. The extended
 * mode also finds names written differently (case, accents, punctuation, word order,
 * initials), shared e-mail addresses regardless of case and shared phone numbers
 * however written, rates each match (Match::confidence()), and never proposes persons
 * of which any contacts were declared different persons in the person database of
 * PersonManager::instance().
 */
class LUMOPEOPLE_EXPORT DuplicatesFinder : public VJob
{
    Q_OBJECT
public:
    enum Mode {
        /** Equal names only. */
        ExactMode,
        /** Normalised names, e-mail addresses and phone numbers, rated. */
        ExtendedMode,
    };
    Q_ENUM(Mode)

    /** A finder over @p model, which it does not own. */
    explicit DuplicatesFinder(PersonsModel *model, QObject *parent = nullptr);
    ~DuplicatesFinder() override;

    /** Searches only for matches of the person @p personUri from the next start() on; empty searches the whole model. */
    void setSpecificPerson(const QString &personUri);

    /** Searches by @p mode from the next start() on. */
    void setMode(Mode mode);
    Mode mode() const;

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
