#ifndef LUMOPEOPLE_COMMANDLINE_H
#define LUMOPEOPLE_COMMANDLINE_H

#include <QCommandLineParser>
#include <QStringList>

/** The parsed command line: one subcommand with its arguments and the global options. */
class CommandLine
{
public:
    enum Command { List, Show, Duplicates, Merge, Unmerge, Add, Delete };

    CommandLine();

    /**
     * Parses @p arguments (program name first). --help and --version print their text
     * and end the process. False, with errorText() set, on bad usage.
     */
    bool parse(const QStringList &arguments);

    QString errorText() const;
    Command command() const;
    /** The arguments after the subcommand. */
    QStringList commandArguments() const;
    bool json() const;
    /** The person database to use; empty for the user's default one. */
    QString databasePath() const;

private:
    bool fail(const QString &message);

    QCommandLineParser m_parser;
    const QCommandLineOption m_jsonOption;
    const QCommandLineOption m_databaseOption;
    QString m_errorText;
    Command m_command = List;
    QStringList m_commandArguments;
};

#endif
