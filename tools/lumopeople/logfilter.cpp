/*
 * Puts a filter in place of Qt's message handler that drops all but fatal messages and counts
 * vCard warnings and critical messages in an atomic counter, which the summary later reads and
 * resets.
 */
#include "logfilter.h"

#include "toolerror.h"

#include <QAtomicInt>
#include <QtGlobal>

namespace
{
const char s_vcardCategory[] = "lumo.people.vcard";

QtMessageHandler s_printMessage = nullptr;
// Data sources may log from threads of their own.
QAtomicInt s_cardProblems;

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        // The process ends with it; the user should see why.
        s_printMessage(type, context, message);
        return;
    }
    if ((type == QtWarningMsg || type == QtCriticalMsg) && context.category && qstrcmp(context.category, s_vcardCategory) == 0) {
        s_cardProblems.ref();
    }
}
}

void LogFilter::install(bool verbose)
{
    if (!verbose) {
        // Qt returns the handler that was active until now; the filter passes fatal messages on to
        // it.
        s_printMessage = qInstallMessageHandler(filterMessage);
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
