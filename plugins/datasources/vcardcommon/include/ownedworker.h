// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef OWNEDWORKER_H
#define OWNEDWORKER_H

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

#include <utility>

/**
 * A worker thread of one object's own, running one job at a time, whose end it tells on
 * the owner's thread.
 *
 * The thread ends with the worker, which waits for the job under way: no job outlives
 * its owner or runs during the exit of the program, as one on Qt's global pool may. A
 * job works on copies, or on what outlives the worker.
 */
template<typename Result>
class OwnedWorker
{
public:
    OwnedWorker()
    {
        m_thread.setMaxThreadCount(1);
    }
    ~OwnedWorker()
    {
        m_job.waitForFinished();
    }
    Q_DISABLE_COPY(OwnedWorker)

    /** Runs @p job, a callable returning the result; the result of the job before is taken first. */
    template<typename Job>
    void run(Job job)
    {
        m_resultDue = true;
        m_job.setFuture(QtConcurrent::run(&m_thread, std::move(job)));
    }
    /** Waits for the job under way, if any. */
    void waitForFinished()
    {
        m_job.waitForFinished();
    }
    /** The result of the last job, once it has ended; the worker keeps no copy of it. */
    Result takeResult()
    {
        m_job.waitForFinished();
        m_resultDue = false;
        Result result = m_job.result();
        m_job.setFuture(QFuture<Result>());
        return result;
    }
    /** Calls @p slot of @p owner, on its thread, when a job has ended whose result is not taken yet. */
    template<typename Owner>
    void onFinished(Owner *owner, void (Owner::*slot)())
    {
        // The watcher also tells the end of a job taken already, and of the empty future
        // that takeResult() leaves.
        QObject::connect(&m_job, &QFutureWatcherBase::finished, owner, [this, owner, slot] {
            if (m_resultDue) {
                (owner->*slot)();
            }
        });
    }

private:
    QThreadPool m_thread; ///< destroyed last, once the job under way has ended
    QFutureWatcher<Result> m_job;
    bool m_resultDue = false;
};

#endif
