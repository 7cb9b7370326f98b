// SPDX-License-Identifier: LGPL-2.1-or-later
#include "toolerror.h"

#include "terminaltext.h"

#include <cstdio>

// Sends messages to standard error and results to standard output. Every message passes through
// writeErrorLine(), which adds the prefix and escapes the whole text, so callers hand over raw
// values; results are written unescaped, so their callers escape what needs it.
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
    writeOutput(text.toUtf8());
}

void writeOutput(const QByteArray &text)
{
    // The length is passed along, so a null byte in the text does not end the output early.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

void flushOutput()
{
    std::fflush(stdout);
}

QString quotedText(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}
