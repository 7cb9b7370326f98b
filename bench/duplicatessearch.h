// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef DUPLICATESSEARCH_H
#define DUPLICATESSEARCH_H

#include <LumoPeople/duplicatesfinder.h>
#include <LumoPeople/match.h>
#include <LumoPeople/personsmodel.h>

#include <QCoreApplication>
#include <QList>

/** The results of a duplicates search over @p model, run to its end as an application runs it. */
inline QList<Orvel::Match> searchDuplicates(Orvel::PersonsModel *model,
                                            Orvel::DuplicatesFinder::Mode mode = Orvel::DuplicatesFinder::ExactMode)
{
    auto *const finder = new Orvel::DuplicatesFinder(model);
    finder->setMode(mode);
    QList<Orvel::Match> results;
    bool done = false;
    QObject::connect(finder, &VJob::result, [&] {
        results = finder->results();
        done = true;
    });
    finder->start();
    while (!done) {
        QCoreApplication::processEvents();
    }
    // The finder deletes itself once it has reported.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return results;
}

#endif
