#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>

// Usage: consumer <plugin directory> <database file>
int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: consumer <plugin directory> <database file>\n";
        return 2;
    }
    QCoreApplication::addLibraryPath(QString::fromLocal8Bit(argv[1]));
    PersonManager::instance(QString::fromLocal8Bit(argv[2]));

    Orvel::BasePersonsDataSource *source = Orvel::PersonPluginManager::dataSource(QStringLiteral("consumer"));
    if (!source) {
        err << "the installed data source plugin was not found\n";
        return 1;
    }
    const QString person = Orvel::mergeContacts({QStringLiteral("consumer://ada"), QStringLiteral("consumer://bob")});
    if (person != QLatin1String("orvel://1") || !Orvel::unmergeContact(person)) {
        err << "merging the plugin's contacts failed: " << person << "\n";
        return 1;
    }
    return 0;
}
