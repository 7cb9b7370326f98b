// SPDX-License-Identifier: LGPL-2.1-or-later
#include "databasewatcher.h"

#include <QFileInfo>

using namespace Orvel;

namespace
{
const QString s_walSuffix = QStringLiteral("-wal");
// Long enough to take a commit's writes as one change, short enough to follow it at once.
const int s_settleMilliseconds = 50;
}

DatabaseWatcher::DatabaseWatcher(const QString &databasePath, QObject *parent)
    : QObject(parent)
    , m_files{databasePath, databasePath + s_walSuffix}
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(s_settleMilliseconds);
    connect(&m_delay, &QTimer::timeout, this, &DatabaseWatcher::changed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &DatabaseWatcher::onFileEvent);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DatabaseWatcher::onFileEvent);
    const QString folder = QFileInfo(databasePath).absolutePath();
    if (QFileInfo(folder).isDir()) {
        m_watcher.addPath(folder);
    }
    watchFiles();
}

void DatabaseWatcher::watchFiles()
{
    // A file that was deleted or replaced has lost its watch.
    const QStringList watched = m_watcher.files();
    for (const QString &file : m_files) {
        if (!watched.contains(file) && QFileInfo::exists(file)) {
            m_watcher.addPath(file);
        }
    }
}

void DatabaseWatcher::onFileEvent()
{
    watchFiles();
    if (!m_delay.isActive()) {
        m_delay.start();
    }
}
