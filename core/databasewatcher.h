// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_DATABASEWATCHER_H
#define ORVEL_DATABASEWATCHER_H

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace Orvel
{
/**
 * Tells when an SQLite database file may have been changed by anybody; internal.
 *
 * Watches the file, its write-ahead log and their folder, since the log comes and goes
 * with the connections, and reports a burst of file events once, shortly after it began.
 * Nothing runs while the files stay untouched.
 */
class DatabaseWatcher : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseWatcher(const QString &databasePath, QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void watchFiles();
    void onFileEvent();

    QFileSystemWatcher m_watcher;
    QTimer m_delay;
    const QStringList m_files;
};
}

#endif
