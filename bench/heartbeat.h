// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef HEARTBEAT_H
#define HEARTBEAT_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

/**
 * Records the longest time between two ticks of a timer on the thread it lives in: how
 * long that thread's event loop could not answer. A tick is due at every pass of the
 * loop, so any gap beyond a few milliseconds is work that blocked it.
 */
class Heartbeat : public QObject
{
public:
    Heartbeat()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = qMax(m_longest, m_sinceLast.restart());
        });
        restart();
        m_timer.start();
    }

    /** Starts a new measurement. */
    void restart()
    {
        m_longest = 0;
        m_sinceLast.start();
    }

    /** The longest gap between two ticks since restart(), the gap running now included. */
    qint64 longestMs() const
    {
        return qMax(m_longest, m_sinceLast.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

#endif
