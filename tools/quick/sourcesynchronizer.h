// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_QUICK_SOURCESYNCHRONIZER_H
#define LUMOPEOPLE_QUICK_SOURCESYNCHRONIZER_H

#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QVector>

/**
 * Synchronises every data source that keeps its contacts in accounts on servers, for the
 * window's "Synchronise" action, and tells the result of each account as a line of text.
 */
class SourceSynchronizer : public QObject
{
    Q_OBJECT
    /** Whether a data source can synchronise now. */
    Q_PROPERTY(bool available READ isAvailable NOTIFY runningChanged)
    /** Whether a synchronisation asked for has not ended yet. */
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    /** One line for each account synchronised since the last start(), in the order they ended. */
    Q_PROPERTY(QStringList results READ results NOTIFY resultsChanged)
public:
    using QObject::QObject;

    /** Synchronises every source that can, unless a synchronisation is running. */
    Q_INVOKABLE void start();

    bool isAvailable() const;
    bool isRunning() const;
    QStringList results() const;

Q_SIGNALS:
    void runningChanged();
    void resultsChanged();

private:
    void sourceFinished();

    QStringList m_results;
    QVector<QMetaObject::Connection> m_connections;
    int m_pending = 0;
};

#endif
