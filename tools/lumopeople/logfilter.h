// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_LOGFILTER_H
#define LUMOPEOPLE_LOGFILTER_H

#include <QList>
#include <QString>

namespace Orvel
{
class SourceDescription;
}

/**
 * Keeps the log messages of the libraries and data sources off the terminal, where the
 * tool's own one-line messages speak for them; with --verbose they are printed as Qt
 * prints them, categories and all. The warnings of a source about single cards of the
 * user are counted instead, for one summary line, and the data sources' last warning is
 * kept for the line that says why they refused something. The sources' categories are
 * those their descriptions name (Orvel::SourceDescription).
 */
class LogFilter
{
public:
    LogFilter() = delete;

    /** Holds every later message until setVerbose() tells what to do with them. */
    static void install();
    /**
     * Prints the messages held and the later ones as Qt does when @p verbose, else drops
     * them; the sources' warnings are kept either way.
     */
    static void setVerbose(bool verbose);
    /** Keeps and counts the warnings of @p sources from now on. */
    static void watchSources(const QList<Orvel::SourceDescription *> &sources);

    /** Prints one warning line when a source complained about cards since the last call. */
    static void reportCardProblems();

    /** The last warning of a data source since the last call, without its category; a null string when there was none. */
    static QString takeSourceWarning();
};

#endif
