// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testmessagelog.h"

#include <QByteArray>

#include <mutex>

namespace
{
// Shared by all TestMessageLog objects, since a Qt message handler is a plain function without an
// object. Only one log may live at a time, as constructing another clears the lists and replaces
// the category.
struct LogState {
    std::mutex mutex;
    QByteArray category;
    QStringList warnings;
    QStringList debugMessages;
    QtMessageHandler previous = nullptr;
};

LogState &state()
{
    static LogState log;
    return log;
}

void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogState &log = state();
    QtMessageHandler previous;
    {
        const std::lock_guard<std::mutex> lock(log.mutex);
        // The context's category may be null. QByteArray compares the text, not the pointer.
        if (context.category && log.category == context.category) {
            if (type == QtWarningMsg) {
                log.warnings.append(message);
            } else if (type == QtDebugMsg) {
                log.debugMessages.append(message);
            }
        }
        previous = log.previous;
    }
    // Called outside the lock, so other threads can log or read the lists while the handler runs.
    if (previous) {
        previous(type, context, message);
    }
}
}

TestMessageLog::TestMessageLog(const char *category)
{
    LogState &log = state();
    const std::lock_guard<std::mutex> lock(log.mutex);
    log.category = category;
    log.warnings.clear();
    log.debugMessages.clear();
    // Installed under the lock: a message from another thread waits in record() until previous is
    // set.
    log.previous = qInstallMessageHandler(record);
}

TestMessageLog::~TestMessageLog()
{
    LogState &log = state();
    const std::lock_guard<std::mutex> lock(log.mutex);
    qInstallMessageHandler(log.previous);
    log.previous = nullptr;
}

QStringList TestMessageLog::warnings() const
{
    LogState &log = state();
    const std::lock_guard<std::mutex> lock(log.mutex);
    return log.warnings;
}

QStringList TestMessageLog::debugMessages() const
{
    LogState &log = state();
    const std::lock_guard<std::mutex> lock(log.mutex);
    return log.debugMessages;
}
