#include "logfilter.h"

#include "toolerror.h"

#include <QAtomicInt>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace
{
const char s_vcardCategory[] = "lumo.people.vcard";
const char s_carddavCategory[] = "lumo.people.carddav";

QtMessageHandler s_printMessage = nullptr;
bool s_verbose = false;
// Data sources may log from threads of their own.
QAtomicInt s_cardProblems;
QBasicMutex s_sourceWarningMutex;
QString s_sourceWarning;

bool isSourceCategory(const char *category)
{
    return category && (qstrcmp(category, s_vcardCategory) == 0 || qstrcmp(category, s_carddavCategory) == 0);
}

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg) && isSourceCategory(context.category)) {
        // Printed as they come, they need no summary.
        if (!s_verbose && qstrcmp(context.category, s_vcardCategory) == 0) {
            s_cardProblems.ref();
        }
        const QMutexLocker locker(&s_sourceWarningMutex);
        s_sourceWarning = message;
    }
    // A fatal message ends the process with it; the user should see why.
    if (s_verbose || type == QtFatalMsg) {
        s_printMessage(type, context, message);
    }
}
}

void LogFilter::install(bool verbose)
{
    s_verbose = verbose;
    s_printMessage = qInstallMessageHandler(filterMessage);
}

void LogFilter::reportCardProblems()
{
    const int count = s_cardProblems.fetchAndStoreOrdered(0);
    if (count == 1) {
        reportWarning(QStringLiteral("1 contact card had problems; run with --verbose to see them"));
    } else if (count > 1) {
        reportWarning(QStringLiteral("%1 contact cards had problems; run with --verbose to see them").arg(count));
    }
}

QString LogFilter::takeSourceWarning()
{
    const QMutexLocker locker(&s_sourceWarningMutex);
    QString warning;
    warning.swap(s_sourceWarning);
    return warning;
}
