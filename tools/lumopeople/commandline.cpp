// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commandline.h"

#include "databaseaccess.h"
#include "installedsources.h"
#include "newcontact.h"

#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/sourcedescription.h>

#include <algorithm>
#include <iterator>

namespace
{
// Turns the program's arguments into one checked request and builds the help text. parse() runs
// the Qt parser, looks the first positional argument up in a table of commands, and checks
// argument counts and option combinations against that entry. Only when everything fits does it
// store the command, which the accessors then hand out; options are read straight from the parser.
// The help combines the parser's own text with a template whose places are filled from the
// installed data sources, the keys of add and the default database path.
struct CommandSyntax {
    const char *name;
    CommandLine::Command command;
    int minArguments;
    int maxArguments; // -1: no upper bound
    const char *usage;
    bool listing; // prints something --json can format
};

// A new command needs an entry here, an enumerator and a line in s_commandsHelp, which is written
// by hand. The argument limits do not count the command name itself.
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

// Names match exactly, including case. The result points into the static table, so it stays valid;
// it is null for an unknown name.
const CommandSyntax *findCommand(const QString &name)
{
    const auto found = std::find_if(std::begin(s_commands), std::end(s_commands), [&name](const CommandSyntax &syntax) {
        return name == QLatin1String(syntax.name);
    });
    return found == std::end(s_commands) ? nullptr : found;
}

const QString s_description = QStringLiteral("Lists, merges and edits the persons of all contact data sources.");

// helpText() fills the places by number, not by their order in the text. %2, %3 and %4 are
// followed directly by the next line, so their values must bring their own line breaks or be
// empty; %1 must not end with one.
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
    "  sync                 synchronise the server accounts now; prints what changed\n"
    "\n"
    "IDs:\n"
    "  orvel://N            a person, as list and merge print it\n"
    "%2"
    "  path/to/a.vcf        the contact of a vCard file, by a relative or absolute path\n"
    "\n"
    "Keys of add (name is required; keys starting with all- may repeat):\n"
    "%1\n"
    "  birthday is a date (YYYY-MM-DD or --MM-DD); picture an image file of at most 40\n"
    "  megapixels or an http(s) URL.\n"
    "%3"
    "\n"
    "Environment:\n"
    "%4"
    "  XDG_DATA_HOME          the folder of the default contact folder and person database;\n"
    "                         unset: ~/.local/share\n"
    "\n"
    "Person database: %5, unless --database names another.\n"
    "list, show, duplicates, unmerge and delete never create it; sync does not use it.\n"
    "Commands other than sync show the server accounts as last synchronised; add and\n"
    "delete synchronise them before they change one, and wait for its server's answer.\n"
    "\n"
    "Exit status: 0 done; 1 refused (unknown ID, nothing to merge, database unusable or busy, ...);\n"
    "2 bad usage. Every error is one line on standard error.\n");

const QString s_usagePrefix = QStringLiteral("lumopeople ");
const QString s_helpIndent = QStringLiteral("  ");
constexpr int s_helpWidth = 80;
constexpr int s_idColumn = 23;
constexpr int s_variableColumn = 25;

// @p words as an indented paragraph without a final line break, wrapped like the rest of the help.
QString paragraph(const QStringList &words)
{
    QString text = s_helpIndent;
    int lineStart = 0;
    for (int i = 0; i < words.size(); ++i) {
        // The 1 is the blank before the word. On a line of 70 characters a word of 9 still fits
        // (70 + 1 + 9 = 80), while one of 10 starts a new line. Words are not split, so a very
        // long one may exceed the width.
        if (i > 0 && text.size() - lineStart + 1 + words.at(i).size() > s_helpWidth) {
            text += QLatin1Char('\n');
            // Taken after the line break but before the indent, so that the indent counts towards
            // the width.
            lineStart = text.size();
            text += s_helpIndent;
        } else if (i > 0) {
            text += QLatin1Char(' ');
        }
        text += words.at(i);
    }
    return text;
}

// The keys of add, separated by commas.
QString keysParagraph()
{
    QStringList keys = NewContact::knownKeys();
    // The comma becomes part of the key, so wrapping cannot separate them. The last key gets none,
    // and an empty list skips the loop.
    for (int i = 0; i + 1 < keys.size(); ++i) {
        keys[i] += QLatin1Char(',');
    }
    return paragraph(keys);
}

// The line of the contact IDs, by the URI scheme of the default source.
QString contactIdLine(const QString &defaultId)
{
    // Without a default source the whole line disappears from the help, which is why the line
    // break belongs to this text and not to the template.
    return defaultId.isEmpty() ? QString() : QString(s_helpIndent + defaultId + QStringLiteral(":...")).leftJustified(s_idColumn) + QStringLiteral("a contact, by the URI that list prints\n");
}

// Where add puts a contact: into the default source, or into the one --source names.
QString addParagraph(const QString &defaultId)
{
    QString defaultDestination;
    QStringList others;
    const QList<Orvel::BasePersonsDataSource *> sources = InstalledSources::sources();
    for (Orvel::BasePersonsDataSource *source : sources) {
        const auto *const description = qobject_cast<Orvel::SourceDescription *>(source);
        const QString destination = description ? description->newContactDestination() : QString();
        // Sources that do not implement the description interface, or name no destination, are
        // left out of the paragraph.
        if (destination.isEmpty()) {
            continue;
        }
        if (source->dataSourceId() == defaultId) {
            defaultDestination = destination;
        } else {
            others.append(QStringLiteral("%1 for %2").arg(source->dataSourceId(), destination));
        }
    }
    QString text = QStringLiteral("The contact goes into ");
    // Without a default destination the sentence shortens to "The contact goes into the data
    // source --source names", followed by the other sources if there are some.
    if (!defaultDestination.isEmpty()) {
        text += QStringLiteral("%1 (the data source %2), or into ").arg(defaultDestination, defaultId);
    }
    text += QStringLiteral("the data source --source names");
    text += others.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + others.join(QStringLiteral("; ")) + QLatin1Char('.');
    if (!defaultDestination.isEmpty()) {
        text += QStringLiteral(" When %1 holds collections (sub-folders), the contact goes into the first of them, or the one --collection names.")
                    .arg(defaultDestination);
    }
    // Splitting at blanks lets the finished text wrap at each of them, also inside a destination
    // that contains blanks.
    return paragraph(text.split(QLatin1Char(' '))) + QLatin1Char('\n');
}

// The settings of the sources: the name, the description beside it or below a long name, what applies when unset.
QString environmentLines()
{
    const QString indent(s_variableColumn, QLatin1Char(' '));
    QString lines;
    const QList<Orvel::SourceDescription *> sources = InstalledSources::descriptions();
    for (const Orvel::SourceDescription *source : sources) {
        const QVector<Orvel::SourceDescription::Setting> settings = source->settings();
        for (const Orvel::SourceDescription::Setting &setting : settings) {
            const QString name = s_helpIndent + setting.name;
            // The name already includes the indent of 2, and at least two blanks must separate it
            // from the description. A setting of 21 characters just fits (2 + 21 + 2 = 25); one of
            // 22 gets a line of its own, with the description below it.
            lines += name.size() + 2 <= s_variableColumn ? name.leftJustified(s_variableColumn) : name + QLatin1Char('\n') + indent;
            lines += setting.description + QStringLiteral(";\n") + indent + QStringLiteral("unset: ") + setting.unset + QLatin1Char('\n');
        }
    }
    return lines;
}

// The editable sources for the help of --source, the default one marked.
QString sourceChoices()
{
    const QString defaultId = InstalledSources::defaultId();
    QStringList ids = InstalledSources::editableIds();
    // An empty text keeps the option's description a complete sentence, ending right after "<id>".
    if (ids.isEmpty()) {
        return QString();
    }
    // The default source is marked only when it leads the list.
    if (ids.constFirst() == defaultId) {
        ids.first() += QStringLiteral(" (the default)");
    }
    // Taken after the marking, so a single source keeps its mark. The IDs a, b and c, with a as
    // the default, give ": a (the default), b or c"; a alone gives ": a (the default)".
    const QString last = ids.takeLast();
    return QStringLiteral(": ") + (ids.isEmpty() ? last : ids.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last);
}
}

// The editable sources are queried while the --source option is built, so its help shows them as
// they are at construction. The constructor also uses this file's static strings, so do not create
// a CommandLine as a global object of another file.
CommandLine::CommandLine()
    : m_helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."))
    , m_versionOption({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version of lumopeople."))
    , m_jsonOption(QStringLiteral("json"), QStringLiteral("Print list, show and duplicates as JSON."))
    , m_databaseOption(QStringLiteral("database"), QStringLiteral("Use the person database at <path>."), QStringLiteral("path"))
    , m_collectionOption(QStringLiteral("collection"), QStringLiteral("Let add write into the collection <name>."), QStringLiteral("name"))
    , m_sourceOption(QStringLiteral("source"), QStringLiteral("Let add create the contact in the data source <id>%1.").arg(sourceChoices()), QStringLiteral("id"))
    , m_verboseOption(QStringLiteral("verbose"), QStringLiteral("Show the log messages of the libraries and data sources."))
    , m_allOption(QStringLiteral("all"), QStringLiteral("Let duplicates also match e-mail addresses, phone numbers and names written differently."))
{
    m_parser.setApplicationDescription(s_description);
    // Our own help option: the parser's would also offer --help-all, which only adds Qt's options.
    m_parser.addOptions({m_helpOption, m_versionOption, m_jsonOption, m_databaseOption, m_collectionOption, m_sourceOption, m_verboseOption, m_allOption});
    // This only describes the command in the help; the parser does not enforce positional
    // arguments, so parse() checks them.
    m_parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run, see below."), QStringLiteral("command [arguments...]"));
}

// The order of the checks decides what the user sees: a parser error comes before --help, --help
// before --version, and both before a missing or unknown command. So "lumopeople --help nonsense"
// still shows the help.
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
    // Removing the name leaves only the command's own arguments to be counted and stored.
    const QString name = positional.takeFirst();
    const CommandSyntax *const syntax = findCommand(name);
    if (!syntax) {
        return fail(QStringLiteral("unknown command \"%1\"; see lumopeople --help").arg(name));
    }
    const int count = positional.size();
    // A negative maximum skips the upper check. "merge" with one ID fails (1 < 2) but passes with
    // five; "show" with two IDs fails (2 > 1).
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
    // "--collection=" sets the option with an empty value. collection() would then look as if the
    // option were absent, so the mistake has to be caught here; the same holds for --source and
    // --database.
    if (m_parser.isSet(m_collectionOption) && m_parser.value(m_collectionOption).isEmpty()) {
        return fail(QStringLiteral("--collection needs a collection name"));
    }
    if (m_parser.isSet(m_sourceOption) && syntax->command != Add) {
        return fail(QStringLiteral("--source applies to add, not to %1").arg(name));
    }
    if (m_parser.isSet(m_sourceOption) && m_parser.value(m_sourceOption).isEmpty()) {
        return fail(QStringLiteral("--source needs a data source identifier"));
    }
    // Collections are those of a place of this machine.
    if (m_parser.isSet(m_collectionOption) && m_parser.isSet(m_sourceOption) && !InstalledSources::newContactPlace(m_parser.value(m_sourceOption))) {
        // The message points to the default source as the one that takes collections, unless there
        // is no default source to name.
        const QString defaultId = InstalledSources::defaultId();
        return fail(defaultId.isEmpty() ? QStringLiteral("--collection applies to none of the installed data sources")
                                        : QStringLiteral("--collection applies to the data source %1, not to %2").arg(defaultId, m_parser.value(m_sourceOption)));
    }
    if (m_parser.isSet(m_databaseOption) && m_parser.value(m_databaseOption).isEmpty()) {
        return fail(QStringLiteral("--database needs a file path"));
    }
    // Stored only after every check has passed, so a refused command line leaves the previous
    // values, at first List and no arguments.
    m_command = syntax->command;
    m_commandArguments = positional;
    return RunCommand;
}

// All five values go in through one arg() call, so text such as "%1" inside a path or a
// description stays as it is. The order of the arguments must follow the numbers in
// s_commandsHelp. The parser takes the program name from the application object, which must exist
// by now.
QString CommandLine::helpText() const
{
    const QString defaultId = InstalledSources::defaultId();
    return m_parser.helpText() + QLatin1Char('\n')
        + s_commandsHelp.arg(keysParagraph(), contactIdLine(defaultId), addParagraph(defaultId), environmentLines(), DatabaseAccess::defaultPath());
}

// Returns BadUsage so that each check in parse() can store its message and leave in one statement.
CommandLine::Request CommandLine::fail(const QString &message)
{
    m_errorText = message;
    return BadUsage;
}

// Meaningful only after parse() returned BadUsage: a later successful parse does not clear the
// text.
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
    // After RunCommand this can be true only for list, show and duplicates, since parse() refuses
    // the option elsewhere.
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
    // After RunCommand an empty value means that the option was not given, as parse() refuses an
    // empty one.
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
