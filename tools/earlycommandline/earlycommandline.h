// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_EARLYCOMMANDLINE_H
#define LUMOPEOPLE_EARLYCOMMANDLINE_H

class QCommandLineParser;

/**
 * The command line of a graphical program, read before its application object picks a
 * platform: what is only printed needs no display, so the program can start on the
 * offscreen platform for it.
 */
namespace EarlyCommandLine
{
/**
 * Parses @p argv with @p parser, which has the program's options, help and version
 * among them, and tells whether the command line asks only for text: help, the version,
 * or the message about a missing or superfluous option value. The parser keeps what it
 * read, for the program's other early choices.
 *
 * Qt's own options (-platform, -display, ...) are unknown to the parser at this point,
 * so an unknown option may still start a window; the program parses its arguments
 * again, without Qt's, once the application object exists, and reports the errors then.
 */
bool asksForTextOnly(QCommandLineParser &parser, int argc, char **argv);
}

#endif
