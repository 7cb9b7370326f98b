#include "toolerror.h"

#include "terminaltext.h"

#include <cstdio>

static const QString s_messagePrefix = QStringLiteral("lumopeople: ");
static const QString s_warningPrefix = QStringLiteral("warning: ");

static void writeErrorLine(const QString &message)
{
    // A value with a line break or control character must not split the line or steer the terminal.
    const QString line = s_messagePrefix + TerminalText::escaped(message) + QLatin1Char('\n');
    std::fputs(line.toUtf8().constData(), stderr);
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

void reportNote(const QString &message)
{
    writeErrorLine(message);
}

void writeOutput(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString quotedText(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}
