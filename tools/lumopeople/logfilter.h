#ifndef LUMOPEOPLE_LOGFILTER_H
#define LUMOPEOPLE_LOGFILTER_H

#include <QString>

/**
 * Keeps the log messages of the libraries and data sources off the terminal, where the
 * tool's own one-line messages speak for them; with --verbose they are printed as Qt
 * prints them, categories and all. The vCard source's warnings about the user's cards
 * are counted instead, for one summary line, and the data sources' last warning is kept
 * for the line that says why they refused something.
 */
class LogFilter
{
public:
    LogFilter() = delete;

    /** Filters every later message unless @p verbose; the sources' warnings are kept either way. */
    static void install(bool verbose);

    /** Prints one warning line when the vCard source complained about cards since the last call. */
    static void reportCardProblems();

    /** The last warning of a data source since the last call, without its category; a null string when there was none. */
    static QString takeSourceWarning();
};

#endif
