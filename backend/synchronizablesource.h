// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_SYNCHRONIZABLESOURCE_H
#define ORVEL_SYNCHRONIZABLESOURCE_H

#include <QObject>

namespace Orvel
{
class SourceSynchronization;

/**
 * What a data source implements beside BasePersonsDataSource when it keeps its contacts
 * in accounts on servers and can bring them up to date on request, as a program's sync
 * command asks. Found with qobject_cast, so sources without it need nothing: their
 * contacts are at hand.
 *
 * A change of such a source's contacts (added, edited, deleted) is done once it is sent;
 * the server's answer follows as SourceSynchronization::changeAnswered(). The source calls
 * SourceSynchronization::answerChange() for every change it sent, also one its account
 * takes at once: a program waits for that answer before it ends.
 */
class SynchronizableSource
{
public:
    virtual ~SynchronizableSource() = default;

    /** Whether synchronize() can be asked for now. */
    virtual bool canSynchronize() const = 0;

    /**
     * Synchronises every account of the source now. The returned object, the same on every
     * call and owned by the source, reports each account's result and why an account
     * failed, then finished() once every sync asked for has ended; a source without
     * accounts finishes without reports.
     */
    virtual SourceSynchronization *synchronize() = 0;
};
}

Q_DECLARE_INTERFACE(Orvel::SynchronizableSource, "org.vantor.orvel.SynchronizableSource/1.0")

#endif
