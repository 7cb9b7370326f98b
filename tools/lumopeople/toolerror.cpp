#include "toolerror.h"

#include <cstdio>

static const QString s_messagePrefix = QStringLiteral("lumopeople: ");
static const QString s_warningPrefix = QStringLiteral("warning: ");

static void writeErrorLine(const QString &message)
{
    // Line breaks in a quoted value must not split the one line.
    QString line = s_messagePrefix + message;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
}

int reportError(ExitStatus status, const QString &message)
{
    writeErrorLine(message);
    return static_cast<int>(status);
}

void reportWarning(const QString &message)
{
    writeErrorLine(s_warningPrefix + message);
}

void writeOutput(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
