// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVAWAITEDSYNCS_H
#define CARDDAVAWAITEDSYNCS_H

#include <QHash>

class QObject;

/**
 * The syncs that a whole waits for, one of each of its parts (the books of an account, the
 * accounts of the source).
 *
 * A part asked to sync while it runs one already runs the sync asked for after it: then
 * the sync under way ends first and is not the one awaited.
 */
class CardDavAwaitedSyncs
{
public:
    /** @p part was asked to sync; @p running tells whether a sync of it was under way. */
    void await(const QObject *part, bool running);
    /** A sync of @p part ended; true when it was the one awaited, which is then no longer. */
    bool take(const QObject *part);
    bool isEmpty() const;

private:
    QHash<const QObject *, bool> m_parts; ///< whether the sync under way comes first
};

#endif
