#include "commandline.h"
#include "listingcommands.h"
#include "personcatalog.h"
#include "storecommands.h"
#include "toolerror.h"

#include <personmanager.h>

#include <QCoreApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumopeople"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMOPEOPLE_VERSION));
    // The data source plugins lie at a fixed place relative to the binary, in the build
    // tree as after install; Qt's own paths and QT_PLUGIN_PATH still apply after it.
    QCoreApplication::addLibraryPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(LUMOPEOPLE_PLUGIN_RELATIVE_DIR)));

    CommandLine commandLine;
    if (!commandLine.parse(QCoreApplication::arguments())) {
        return reportError(ExitStatus::BadUsage, commandLine.errorText());
    }
    // Chosen before anything else can open the default database.
    PersonManager::instance(commandLine.databasePath());

    const QStringList arguments = commandLine.commandArguments();
    if (commandLine.command() == CommandLine::Merge) {
        return StoreCommands::merge(arguments);
    }
    if (commandLine.command() == CommandLine::Unmerge) {
        return StoreCommands::unmerge(arguments.first());
    }
    if (commandLine.command() == CommandLine::Add) {
        return StoreCommands::add(arguments);
    }

    // The other commands wait until the data sources have listed their contacts: a
    // source may know a contact URI only once it has read its files.
    PersonCatalog catalog;
    ListingCommands listing(&catalog, commandLine.json());
    QObject::connect(&listing, &ListingCommands::finished, &app, &QCoreApplication::exit);
    QObject::connect(&catalog, &PersonCatalog::ready, &app, [&](bool complete) {
        if (!complete) {
            reportWarning(QStringLiteral("a data source could not list all its contacts"));
        }
        switch (commandLine.command()) {
        case CommandLine::List:
            listing.list();
            break;
        case CommandLine::Show:
            listing.show(arguments.first());
            break;
        case CommandLine::Duplicates:
            listing.duplicates();
            break;
        case CommandLine::Delete:
            QCoreApplication::exit(StoreCommands::remove(arguments.first()));
            break;
        case CommandLine::Merge:
        case CommandLine::Unmerge:
        case CommandLine::Add:
            break;
        }
    });
    catalog.load();
    return app.exec();
}
