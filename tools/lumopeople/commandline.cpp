#include "commandline.h"

#include "contactfolders.h"
#include "databaseaccess.h"
#include "newcontact.h"
#include "storecommands.h"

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
    {"distinct", CommandLine::Distinct, 2, 2, "distinct ID ID", false},
    {"add", CommandLine::Add, 1, -1, "add KEY=VALUE...", false},
    {"delete", CommandLine::Delete, 1, 1, "delete ID", false},
    {"sync", CommandLine::Sync, 0, 0, "sync", false},
};

const CommandSyntax *findCommand(const QString &name)
{
    const auto found = std::find_if(std::begin(s_commands), std::end(s_commands), [&name](const CommandSyntax &syntax) {
        return name == QLatin1String(syntax.name);
    });
    return found == std::end(s_commands) ? nullptr : found;
}

const QString s_description = QStringLiteral("Lists, merges and edits the persons of all contact data sources.");

const QString s_commandsHelp = QStringLiteral(
    "Commands:\n"
    "  list                 every person with its contacts\n"
    "  show ID              one person: name, e-mails, phones, groups, contacts\n"
    "  duplicates           pairs of persons that look like the same human being (equal names);\n"
    "                       with --all also names written differently, shared e-mail addresses\n"
    "                       and phone numbers, rated strong or weak, never pairs declared distinct\n"
    "  merge ID ID...       make two or more persons one person; prints its URI\n"
    "  unmerge ID           dissolve a person, or take one contact out of its person\n"
    "  distinct ID ID       declare two persons or contacts different human beings\n"
    "  add KEY=VALUE...     create a contact in one editable data source; prints its URI\n"
    "  delete ID            delete a contact from its data source\n"
    "  sync                 synchronise every CardDAV account now; prints what changed\n"
    "\n"
    "IDs:\n"
    "  orvel://N            a person, as list and merge print it\n"
    "  vcard:...            a contact, by the URI that list prints\n"
    "  path/to/a.vcf        the contact of a vCard file, by a relative or absolute path\n"
    "\n"
    "Keys of add (name is required; keys starting with all- may repeat):\n"
    "%1\n"
    "  birthday is a date (YYYY-MM-DD or --MM-DD); picture an image file of at most 40\n"
    "  megapixels or an http(s) URL.\n"
    "  The contact goes into the contact folder (the data source vcard), or into the\n"
    "  data source --source names: carddav for the first address book of the first\n"
    "  CardDAV account. When the contact folder holds collections (sub-folders), the\n"
    "  contact goes into the first of them, or the one --collection names.\n"
    "\n"
    "Environment:\n"
    "  %2  the vCard folders and files to read, separated by ':';\n"
    "                         unset: $XDG_DATA_HOME/contacts (here %3)\n"
    "  LUMOPEOPLE_CARDDAV_CONFIG\n"
    "                         the folder of the CardDAV account files;\n"
    "                         unset: $XDG_CONFIG_HOME/lumopeople/carddav\n"
    "  XDG_DATA_HOME          the folder of the default contact folder and person database;\n"
    "                         unset: ~/.local/share\n"
    "\n"
    "Person database: %4, unless --database names another.\n"
    "list, show, duplicates, unmerge and delete never create it; sync does not use it.\n"
    "Commands other than sync show the CardDAV accounts as last synchronised; add and\n"
    "delete synchronise them before they change one, and wait for its server's answer.\n"
    "\n"
    "Exit status: 0 done; 1 refused (unknown ID, nothing to merge, database unusable or busy, ...);\n"
    "2 bad usage. Every error is one line on standard error.\n");

const QString s_usagePrefix = QStringLiteral("lumopeople ");
const QString s_helpIndent = QStringLiteral("  ");
constexpr int s_helpWidth = 80;

// The keys of add as an indented paragraph, wrapped like the rest of the help.
QString keysParagraph()
{
    const QStringList keys = NewContact::knownKeys();
    QString text = s_helpIndent;
    int lineStart = 0;
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = i + 1 < keys.size() ? keys.at(i) + QLatin1Char(',') : keys.at(i);
        if (i > 0 && text.size() - lineStart + 1 + key.size() > s_helpWidth) {
            text += QLatin1Char('\n');
            lineStart = text.size();
            text += s_helpIndent;
        } else if (i > 0) {
            text += QLatin1Char(' ');
        }
        text += key;
    }
    return text;
}
}

CommandLine::CommandLine()
    : m_helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."))
    , m_versionOption({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version of lumopeople."))
    , m_jsonOption(QStringLiteral("json"), QStringLiteral("Print list, show and duplicates as JSON."))
    , m_databaseOption(QStringLiteral("database"), QStringLiteral("Use the person database at <path>."), QStringLiteral("path"))
    , m_collectionOption(QStringLiteral("collection"), QStringLiteral("Let add write into the collection <name>."), QStringLiteral("name"))
    , m_sourceOption(QStringLiteral("source"), QStringLiteral("Let add create the contact in the data source <id>: vcard (the default) or carddav."), QStringLiteral("id"))
    , m_verboseOption(QStringLiteral("verbose"), QStringLiteral("Show the log messages of the libraries and data sources."))
    , m_allOption(QStringLiteral("all"), QStringLiteral("Let duplicates also match e-mail addresses, phone numbers and names written differently."))
{
    m_parser.setApplicationDescription(s_description);
    // Our own help option: the parser's would also offer --help-all, which only adds Qt's options.
    m_parser.addOptions({m_helpOption, m_versionOption, m_jsonOption, m_databaseOption, m_collectionOption, m_sourceOption, m_verboseOption, m_allOption});
    m_parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run, see below."), QStringLiteral("command [arguments...]"));
}

CommandLine::Request CommandLine::parse(const QStringList &arguments)
{
    if (!m_parser.parse(arguments)) {
        return fail(m_parser.errorText());
    }
    if (m_parser.isSet(m_helpOption)) {
        return ShowHelp;
    }
    if (m_parser.isSet(m_versionOption)) {
        return ShowVersion;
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
        return fail(QStringLiteral("wrong number of arguments; usage: ") + s_usagePrefix + QLatin1String(syntax->usage));
    }
    if (m_parser.isSet(m_jsonOption) && !syntax->listing) {
        return fail(QStringLiteral("--json applies to list, show and duplicates, not to %1").arg(name));
    }
    if (m_parser.isSet(m_allOption) && syntax->command != Duplicates) {
        return fail(QStringLiteral("--all applies to duplicates, not to %1").arg(name));
    }
    if (m_parser.isSet(m_collectionOption) && syntax->command != Add) {
        return fail(QStringLiteral("--collection applies to add, not to %1").arg(name));
    }
    if (m_parser.isSet(m_collectionOption) && m_parser.value(m_collectionOption).isEmpty()) {
        return fail(QStringLiteral("--collection needs a collection name"));
    }
    if (m_parser.isSet(m_sourceOption) && syntax->command != Add) {
        return fail(QStringLiteral("--source applies to add, not to %1").arg(name));
    }
    if (m_parser.isSet(m_sourceOption) && m_parser.value(m_sourceOption).isEmpty()) {
        return fail(QStringLiteral("--source needs a data source identifier"));
    }
    // Collections are those of the contact folder.
    if (m_parser.isSet(m_collectionOption) && m_parser.isSet(m_sourceOption) && m_parser.value(m_sourceOption) != StoreCommands::DefaultSourceId) {
        return fail(QStringLiteral("--collection applies to the data source %1, not to %2").arg(StoreCommands::DefaultSourceId, m_parser.value(m_sourceOption)));
    }
    if (m_parser.isSet(m_databaseOption) && m_parser.value(m_databaseOption).isEmpty()) {
        return fail(QStringLiteral("--database needs a file path"));
    }
    m_command = syntax->command;
    m_commandArguments = positional;
    return RunCommand;
}

QString CommandLine::helpText() const
{
    return m_parser.helpText() + QLatin1Char('\n')
        + s_commandsHelp.arg(keysParagraph(),
                             ContactFolders::PathVariable,
                             ContactFolders::defaultFolder(),
                             DatabaseAccess::defaultPath());
}

CommandLine::Request CommandLine::fail(const QString &message)
{
    m_errorText = message;
    return BadUsage;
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

bool CommandLine::allDuplicates() const
{
    return m_parser.isSet(m_allOption);
}

bool CommandLine::verbose() const
{
    return m_parser.isSet(m_verboseOption);
}

QString CommandLine::databasePath() const
{
    return m_parser.value(m_databaseOption);
}

QString CommandLine::collection() const
{
    return m_parser.value(m_collectionOption);
}

QString CommandLine::source() const
{
    return m_parser.value(m_sourceOption);
}
