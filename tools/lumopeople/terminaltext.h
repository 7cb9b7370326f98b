// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_TERMINALTEXT_H
#define LUMOPEOPLE_TERMINALTEXT_H

#include <QString>

/** Text as a terminal shows it: on one line, and in columns of its display width. */
namespace TerminalText
{
/**
 * @p text with backslashes, line breaks, tabs, other control characters and the
 * bidirectional controls written as escapes ("\\", "\n", "\t", "\x1b", "\u2028",
 * "\u202e"), so that a value cannot break a line, reorder it or steer the terminal.
 */
QString escaped(const QString &text);

/**
 * The terminal columns @p text takes: 2 for each East Asian wide or fullwidth character,
 * 0 for combining marks and other characters of no width, 1 for any other.
 */
int displayWidth(const QString &text);
}

#endif
