// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_TOOLERROR_H
#define LUMOPEOPLE_TOOLERROR_H

#include <QString>

/** The exit status of the tool. */
enum class ExitStatus {
    Success = 0, ///< the command did what was asked
    Refused = 1, ///< the library, a data source or the person database refused the operation
    BadUsage = 2, ///< the command line was wrong
};

/**
 * Writes "lumopeople: " and @p message as one line to standard error, control characters
 * escaped; returns @p status as an exit code.
 */
int reportError(ExitStatus status, const QString &message);

/** Writes "lumopeople: warning: " and @p message as one line to standard error. */
void reportWarning(const QString &message);

/** Writes "lumopeople: " and @p message as one line to standard error, telling what the tool does or found. */
void reportNote(const QString &message);

/**
 * Writes @p text to standard output, encoded as UTF-8. Output is buffered: it is written
 * out in large blocks, line by line on a terminal, and at the latest by flushOutput().
 */
void writeOutput(const QString &text);
/** Writes the UTF-8 text @p text to standard output, buffered as above. */
void writeOutput(const QByteArray &text);
/** Writes out what standard output still buffers. */
void flushOutput();

/** @p value in double quotes, as messages name values; the message line escapes it. */
QString quotedText(const QString &value);

#endif
