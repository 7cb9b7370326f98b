// SPDX-License-Identifier: LGPL-2.1-or-later
#include "logfilter.h"

#include "toolerror.h"

#include <LumoPeopleBackend/sourcedescription.h>

#include <QAtomicInt>
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QVector>
#include <QtGlobal>

#include <atomic>

namespace
{
/** A message logged before the command line said whether to print it. */
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler s_printMessage = nullptr;
bool s_verbose = false;
// Data sources may log from threads of their own; the mutex guards what follows it.
QAtomicInt s_cardProblems;
std::atomic<bool> s_holding{false};
QBasicMutex s_sourceMutex;
QVector<HeldMessage> s_held;
QHash<QByteArray, bool> s_sourceCategories; ///< whether each warning of the category is about one contact
QString s_sourceWarning;

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_holding && type != QtFatalMsg) {
        const QMutexLocker locker(&s_sourceMutex);
        s_held.append({type, QByteArray(context.category), message});
        return;
    }
    if ((type == QtWarningMsg || type == QtCriticalMsg) && context.category) {
        const QMutexLocker locker(&s_sourceMutex);
        const auto category = s_sourceCategories.constFind(QByteArray(context.category));
        if (category != s_sourceCategories.cend()) {
            // Printed as they come, they need no summary.
            if (!s_verbose && category.value()) {
                s_cardProblems.ref();
            }
            s_sourceWarning = message;
        }
    }
    // A fatal message ends the process with it; the user should see why.
    if (s_verbose || type == QtFatalMsg) {
        s_printMessage(type, context, message);
    }
}
}

void LogFilter::install()
{
    s_holding = true;
    s_printMessage = qInstallMessageHandler(filterMessage);
}

void LogFilter::setVerbose(bool verbose)
{
    s_verbose = verbose;
    QVector<HeldMessage> held;
    {
        const QMutexLocker locker(&s_sourceMutex);
        s_holding = false;
        held.swap(s_held);
    }
    if (verbose) {
        for (const HeldMessage &message : qAsConst(held)) {
            s_printMessage(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()), message.text);
        }
    }
}

void LogFilter::watchSources(const QList<Orvel::SourceDescription *> &sources)
{
    const QMutexLocker locker(&s_sourceMutex);
    for (const Orvel::SourceDescription *source : sources) {
        s_sourceCategories.insert(source->logCategory().toUtf8(), source->warnsPerContact());
    }
}

void LogFilter::reportCardProblems()
{
    // Reading and zeroing are one atomic step, so a problem another thread logs meanwhile counts
    // towards the next call.
    const int count = s_cardProblems.fetchAndStoreOrdered(0);
    if (count == 1) {
        reportWarning(QStringLiteral("1 contact card had problems; run with --verbose to see them"));
    } else if (count > 1) {
        reportWarning(QStringLiteral("%1 contact cards had problems; run with --verbose to see them").arg(count));
    }
}

QString LogFilter::takeSourceWarning()
{
    const QMutexLocker locker(&s_sourceMutex);
    QString warning;
    warning.swap(s_sourceWarning);
    return warning;
}
