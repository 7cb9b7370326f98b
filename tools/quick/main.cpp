// lumopeople-quick: the persons of every data source in a QML window, with a search,
// each person's page and actions, and a form that adds a contact.
#include "quickbrowser.h"
#include "windowshot.h"

#include <LumoPeople/personmanager.h>

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

namespace
{
const QString s_screenshotOption = QStringLiteral("screenshot");

enum ExitStatus {
    Done = 0,
    Refused = 1,
    BadUsage = 2,
};

int fail(const QString &message, ExitStatus status = Refused)
{
    std::fputs(qPrintable(QStringLiteral("lumopeople-quick: ") + message + QLatin1Char('\n')), stderr);
    return status;
}

/** Whether the command line asks for a screenshot; read before the options are, since it decides the platform. */
bool wantsScreenshot(int argc, char **argv)
{
    const QByteArray option = "--" + s_screenshotOption.toLatin1();
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == option || argument.startsWith(option + '=')) {
            return true;
        }
    }
    return false;
}

QString databaseProblem(PersonManager::Failure failure)
{
    switch (failure) {
    case PersonManager::Failure::NotAPersonDatabase:
        return QStringLiteral("it is not a person database");
    case PersonManager::Failure::ReadOnly:
        return QStringLiteral("it is read-only");
    case PersonManager::Failure::Busy:
        return QStringLiteral("another program holds it");
    case PersonManager::Failure::DiskFull:
        return QStringLiteral("the disk is full");
    default:
        return QStringLiteral("it is a folder, no database, damaged, or its folder does not exist");
    }
}
}

int main(int argc, char **argv)
{
    // A screenshot needs no display: the window is rendered offscreen, by software.
    if (wantsScreenshot(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("lumopeople-quick"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LUMOPEOPLE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Browses the persons of every data source."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption databaseOption(QStringLiteral("database"),
                                            QStringLiteral("Uses the person database at <path> instead of the default one."),
                                            QStringLiteral("path"));
    const QCommandLineOption personOption(QStringLiteral("person"),
                                          QStringLiteral("Opens the page of <id>, a person URI (orvel://N) or a contact URI."),
                                          QStringLiteral("id"));
    const QCommandLineOption screenshotOption(s_screenshotOption,
                                              QStringLiteral("Renders the window offscreen into the PNG <file> once it has loaded, and exits."),
                                              QStringLiteral("file"));
    parser.addOptions({databaseOption, personOption, screenshotOption});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(parser.positionalArguments().constFirst()), BadUsage);
    }

    // The plugins lie at a fixed place relative to the binary, in the build tree as after
    // install; Qt's own paths and QT_PLUGIN_PATH still apply after it.
    QCoreApplication::addLibraryPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(LUMOPEOPLE_QUICK_PLUGIN_RELATIVE_DIR)));

    // Chosen before anything else can open the default database.
    const QString databasePath = parser.value(databaseOption);
    const PersonManager *const manager = PersonManager::instance(databasePath);
    if (!manager->isUsable()) {
        const QString shownPath = databasePath.isEmpty() ? QStringLiteral("the default one") : QLatin1Char('"') + databasePath + QLatin1Char('"');
        return fail(QStringLiteral("cannot use the person database %1: %2").arg(shownPath, databaseProblem(manager->databaseFailure())));
    }

    QQmlApplicationEngine engine;
    QQuickWindow *const window = QuickBrowser::load(&engine, parser.value(personOption));
    if (!window) {
        return fail(QStringLiteral("cannot load the window"));
    }
    if (parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        auto *const shot = new WindowShot(window, file, &app);
        QObject::connect(shot, &WindowShot::finished, &app, [file](bool saved) {
            QCoreApplication::exit(saved ? Done : fail(QStringLiteral("cannot write the screenshot \"%1\"").arg(file)));
        });
        shot->start();
    }
    return app.exec();
}
