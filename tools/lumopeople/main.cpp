// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commandline.h"
#include "databaseaccess.h"
#include "installedsources.h"
#include "listingcommands.h"
#include "logfilter.h"
#include "personcatalog.h"
#include "storecommands.h"
#include "synccommand.h"
#include "toolerror.h"

#include <LumoPeople/personpluginmanager.h>

#include <QCoreApplication>
#include <QDir>
#include <QHash>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

namespace
{
// Output to a pipe or file goes out in blocks of this size.
constexpr size_t s_outputBufferSize = 1 << 16;

/**
 * Ends the process after a command. The data sources, the persons model and the catalog
 * hold every contact; freeing them piece by piece took a sixth of a listing, so they are
 * left to the system with the rest of the process. The application object still goes
 * first: it closes the person database, folding its write-ahead log back into the file.
 */
[[noreturn]] void leave(std::unique_ptr<QCoreApplication> app, int status)
{
    flushOutput();
    app.reset();
    std::_Exit(status);
}
}

int main(int argc, char **argv)
{
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumopeople"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMOPEOPLE_VERSION));
    // A run lists the address book once and ends: the sources need no watches and no
    // periodic syncs, and show what they hold as it stands.
    Orvel::PersonPluginManager::setOneShot(true);
    if (!isatty(STDOUT_FILENO)) {
        std::setvbuf(stdout, nullptr, _IOFBF, s_outputBufferSize);
    }
    // The data source plugins lie at a fixed place relative to the binary, in the build
    // tree as after install; Qt's own paths and QT_PLUGIN_PATH still apply after it.
    QCoreApplication::addLibraryPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(LUMOPEOPLE_PLUGIN_RELATIVE_DIR)));
    // The command line loads the sources to describe them; what they log meanwhile stays quiet.
    LogFilter::install();

    CommandLine commandLine;
    switch (commandLine.parse(QCoreApplication::arguments())) {
    case CommandLine::ShowHelp:
        writeOutput(commandLine.helpText());
        return int(ExitStatus::Success);
    case CommandLine::ShowVersion:
        writeOutput(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return int(ExitStatus::Success);
    case CommandLine::BadUsage:
        return reportError(ExitStatus::BadUsage, commandLine.errorText());
    case CommandLine::RunCommand:
        break;
    }
    LogFilter::setVerbose(commandLine.verbose());
    LogFilter::watchSources(InstalledSources::descriptions());

    const CommandLine::Command command = commandLine.command();
    if (command == CommandLine::Sync) {
        // Only the sources that can synchronise take part; the person database is not needed.
        SyncCommand sync;
        QObject::connect(&sync, &SyncCommand::finished, app.get(), &QCoreApplication::exit);
        sync.run();
        const int status = app->exec();
        leave(std::move(app), status);
    }
    // Chosen before anything else can open the default database.
    const DatabaseAccess database(commandLine.databasePath());
    if (!database.open(command == CommandLine::Merge || command == CommandLine::Distinct ? DatabaseAccess::Use::Write : DatabaseAccess::Use::Read)) {
        return int(ExitStatus::Refused);
    }

    const QStringList arguments = commandLine.commandArguments();
    PersonCatalog catalog;
    ListingCommands listing(&catalog, commandLine.json());
    StoreCommands store(&catalog, &database);
    if (command == CommandLine::Add) {
        const int status = store.add(arguments, commandLine.collection(), commandLine.source());
        if (status != int(ExitStatus::Success)) {
            leave(std::move(app), status);
        }
    }

    // The listing commands end through ListingCommands::finished, the store commands with
    // the status they return. Sync ran above, without the catalog, and has no entry.
    const QHash<CommandLine::Command, std::function<void()>> commands = {
        {CommandLine::List, [&] { listing.list(); }},
        {CommandLine::Show, [&] { listing.show(arguments.first()); }},
        {CommandLine::Duplicates, [&] { listing.duplicates(commandLine.allDuplicates()); }},
        {CommandLine::Merge, [&] { QCoreApplication::exit(store.merge(arguments)); }},
        {CommandLine::Unmerge, [&] { QCoreApplication::exit(store.unmerge(arguments.first())); }},
        {CommandLine::Distinct, [&] { QCoreApplication::exit(store.declareDistinct(arguments.at(0), arguments.at(1))); }},
        {CommandLine::Add, [&] { QCoreApplication::exit(store.reportAdded()); }},
        {CommandLine::Delete, [&] { QCoreApplication::exit(store.remove(arguments.first())); }},
    };
    // The commands wait until the data sources have listed their contacts: a source may
    // know a contact only once it has read its files.
    QObject::connect(&listing, &ListingCommands::finished, app.get(), &QCoreApplication::exit);
    QObject::connect(&catalog, &PersonCatalog::ready, app.get(), [&](bool complete) {
        LogFilter::reportCardProblems();
        if (!complete) {
            reportWarning(QStringLiteral("a data source could not list all its contacts"));
        }
        commands.value(command)();
    });
    if (command != CommandLine::List && command != CommandLine::Duplicates && command != CommandLine::Add) {
        // A command about one person needs only its contacts.
        catalog.selectFor(arguments);
    }
    catalog.load();
    // The persons model has read the stored persons.
    if (!database.checkRead()) {
        leave(std::move(app), int(ExitStatus::Refused));
    }
    const int status = app->exec();
    leave(std::move(app), status);
}
