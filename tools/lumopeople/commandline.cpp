#include "commandline.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace
{
struct CommandSyntax {
    const char *name;
    CommandLine::Command command;
    int minArguments;
    int maxArguments; // -1: no upper bound
    const char *usage;
    bool listing; // prints something --json can format
};

const CommandSyntax s_commands[] = {
    {"list", CommandLine::List, 0, 0, "list", true},
    {"show", CommandLine::Show, 1, 1, "show ID", true},
    {"duplicates", CommandLine::Duplicates, 0, 0, "duplicates", true},
    {"merge", CommandLine::Merge, 2, -1, "merge ID ID...", false},
    {"unmerge", CommandLine::Unmerge, 1, 1, "unmerge ID", false},
    {"add", CommandLine::Add, 1, -1, "add NAME=VALUE...", false},
    {"delete", CommandLine::Delete, 1, 1, "delete URI", false},
};

const CommandSyntax *findCommand(const QString &name)
{
    const auto found = std::find_if(std::begin(s_commands), std::end(s_commands), [&name](const CommandSyntax &syntax) {
        return name == QLatin1String(syntax.name);
    });
    return found == std::end(s_commands) ? nullptr : found;
}

const QString s_commandsHelp = QStringLiteral(
    "list                 every person with its contacts\n"
    "show ID              one person (person URI or contact URI): name, e-mails, phones, groups, contacts\n"
    "duplicates           pairs of persons that look like the same human being\n"
    "merge ID ID...       make the persons and contacts one person; prints its URI\n"
    "unmerge ID           dissolve a person, or take one contact out of its person\n"
    "add NAME=VALUE...    create a contact in an editable data source (keys such as name, email, all-email)\n"
    "delete URI           delete a contact from its data source");
}

CommandLine::CommandLine()
    : m_jsonOption(QStringLiteral("json"), QStringLiteral("Print list, show and duplicates as JSON."))
    , m_databaseOption(QStringLiteral("database"), QStringLiteral("Use the person database at <path>."), QStringLiteral("path"))
{
    m_parser.setApplicationDescription(QStringLiteral("Lists, merges and edits the persons of all contact data sources.\n\nCommands:\n")
                                       + s_commandsHelp);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(m_jsonOption);
    m_parser.addOption(m_databaseOption);
    m_parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run, see above."), QStringLiteral("command [arguments...]"));
}

bool CommandLine::parse(const QStringList &arguments)
{
    if (!m_parser.parse(arguments)) {
        return fail(m_parser.errorText());
    }
    if (m_parser.isSet(QStringLiteral("help"))) {
        m_parser.showHelp(0);
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        m_parser.showVersion();
    }
    QStringList positional = m_parser.positionalArguments();
    if (positional.isEmpty()) {
        return fail(QStringLiteral("no command given; see lumopeople --help"));
    }
    const QString name = positional.takeFirst();
    const CommandSyntax *const syntax = findCommand(name);
    if (!syntax) {
        return fail(QStringLiteral("unknown command \"%1\"; see lumopeople --help").arg(name));
    }
    const int count = positional.size();
    if (count < syntax->minArguments || (syntax->maxArguments >= 0 && count > syntax->maxArguments)) {
        return fail(QStringLiteral("wrong number of arguments; usage: lumopeople %1").arg(QLatin1String(syntax->usage)));
    }
    if (m_parser.isSet(m_jsonOption) && !syntax->listing) {
        return fail(QStringLiteral("--json applies to list, show and duplicates, not to %1").arg(name));
    }
    if (m_parser.isSet(m_databaseOption) && m_parser.value(m_databaseOption).isEmpty()) {
        return fail(QStringLiteral("--database needs a file path"));
    }
    m_command = syntax->command;
    m_commandArguments = positional;
    return true;
}

bool CommandLine::fail(const QString &message)
{
    m_errorText = message;
    return false;
}

QString CommandLine::errorText() const
{
    return m_errorText;
}

CommandLine::Command CommandLine::command() const
{
    return m_command;
}

QStringList CommandLine::commandArguments() const
{
    return m_commandArguments;
}

bool CommandLine::json() const
{
    return m_parser.isSet(m_jsonOption);
}

QString CommandLine::databasePath() const
{
    return m_parser.value(m_databaseOption);
}
