// SPDX-License-Identifier: LGPL-2.1-or-later
#include "sourcesynchronizer.h"

#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/sourcesynchronization.h>
#include <LumoPeopleBackend/synchronizablesource.h>

using Orvel::SourceSynchronization;
using Orvel::SynchronizableSource;

namespace
{
// Runs one synchronisation over all sources that can, and collects a line of text per account.
// start() sets m_pending to the number of sources and connects to the sync of each; every account
// that ends adds a line, and every source that finishes lowers the count. At zero the connections
// are cut and the run is over.
QList<SynchronizableSource *> synchronizableSources()
{
    QList<SynchronizableSource *> sources;
    const QList<Orvel::BasePersonsDataSource *> all = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : all) {
        auto *const synchronizable = qobject_cast<SynchronizableSource *>(source);
        if (synchronizable && synchronizable->canSynchronize()) {
            sources.append(synchronizable);
        }
    }
    return sources;
}
}

void SourceSynchronizer::start()
{
    if (isRunning()) {
        return;
    }
    const QList<SynchronizableSource *> sources = synchronizableSources();
    // Returns before the results are cleared, so the lines of the last run stay when nothing can
    // synchronise.
    if (sources.isEmpty()) {
        return;
    }
    m_results.clear();
    Q_EMIT resultsChanged();
    m_pending = sources.size();
    for (SynchronizableSource *source : sources) {
        // The source reports from the event loop, after the connections below.
        SourceSynchronization *const sync = source->synchronize();
        // Kept for sourceFinished() to cut: a sync object that reports again later would otherwise
        // still add lines.
        m_connections.append(connect(sync, &SourceSynchronization::accountSynchronized, this, [this](const SourceSynchronization::Account &account) {
            m_results.append(account.error.isEmpty()
                                 ? tr("%1: %2 added, %3 changed, %4 removed").arg(account.name).arg(account.added).arg(account.changed).arg(account.removed)
                                 : tr("%1: failed: %2").arg(account.name, account.error));
            Q_EMIT resultsChanged();
        }));
        m_connections.append(connect(sync, &SourceSynchronization::finished, this, &SourceSynchronizer::sourceFinished));
    }
    Q_EMIT runningChanged();
}

bool SourceSynchronizer::isAvailable() const
{
    return !isRunning() && !synchronizableSources().isEmpty();
}

bool SourceSynchronizer::isRunning() const
{
    return m_pending > 0;
}

QStringList SourceSynchronizer::results() const
{
    return m_results;
}

// With two sources the first call takes m_pending from 2 to 1 and returns, and the second reaches
// 0 and ends the run. A call at 0 changes nothing, so the count never goes negative.
void SourceSynchronizer::sourceFinished()
{
    // A source may also end a sync that another program asked for.
    if (m_pending == 0 || --m_pending > 0) {
        return;
    }
    for (const QMetaObject::Connection &connection : qAsConst(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    // Comes last, so a listener that calls start() at once finds the count at 0 and the old
    // connections gone.
    Q_EMIT runningChanged();
}
