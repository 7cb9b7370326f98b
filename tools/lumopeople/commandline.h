// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_COMMANDLINE_H
#define LUMOPEOPLE_COMMANDLINE_H

#include <QCommandLineParser>
#include <QStringList>

/** The parsed command line: one subcommand with its arguments and the global options. */
class CommandLine
{
public:
    enum Command { List, Show, Duplicates, Merge, Unmerge, Distinct, Add, Delete, Sync };
    /** What parse() found the user to ask for. */
    enum Request {
        RunCommand,
        ShowHelp,
        ShowVersion,
        BadUsage, ///< errorText() says why
    };

    CommandLine();

    /** Parses @p arguments (program name first). */
    Request parse(const QStringList &arguments);

    /** The text of --help: options, commands, identifiers, environment, database and exit codes. */
    QString helpText() const;
    QString errorText() const;
    Command command() const;
    /** The arguments after the subcommand. */
    QStringList commandArguments() const;
    bool json() const;
    /** Whether duplicates searches in the extended mode (--all). */
    bool allDuplicates() const;
    bool verbose() const;
    /** The person database to use; empty for the user's default one. */
    QString databasePath() const;
    /** The collection that add writes into; empty to let the tool choose. */
    QString collection() const;
    /** The data source that add writes into; empty for the default one. */
    QString source() const;

private:
    Request fail(const QString &message);

    QCommandLineParser m_parser;
    const QCommandLineOption m_helpOption;
    const QCommandLineOption m_versionOption;
    const QCommandLineOption m_jsonOption;
    const QCommandLineOption m_databaseOption;
    const QCommandLineOption m_collectionOption;
    const QCommandLineOption m_sourceOption;
    const QCommandLineOption m_verboseOption;
    const QCommandLineOption m_allOption;
    QString m_errorText;
    Command m_command = List;
    QStringList m_commandArguments;
};

#endif
