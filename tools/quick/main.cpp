// SPDX-License-Identifier: LGPL-2.1-or-later
// lumopeople-quick: the persons of every data source in a QML window, with a search,
// each person's page and actions, and a form that adds a contact.
#include "earlycommandline.h"
#include "quickbrowser.h"
#include "windowshot.h"

#include <LumoI18n/vgettexttranslator.h>
#include <LumoPeople/personmanager.h>

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

namespace
{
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
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Renders the window offscreen into the PNG <file> once it has loaded, and exits."),
                                              QStringLiteral("file"));
    parser.addOptions({databaseOption, personOption, screenshotOption});

    // Read before the application object picks its platform. Neither help nor the
    // version needs a display, and a screenshot is rendered offscreen, by software.
    const bool printsOnly = EarlyCommandLine::asksForTextOnly(parser, argc, argv);
    const bool screenshot = parser.isSet(screenshotOption);
    if (printsOnly || screenshot) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (screenshot) {
        QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    }
    QGuiApplication app(argc, argv);
    // The window's own texts (qsTr) come from the catalogues of the libraries' domain.
    QGuiApplication::installTranslator(new VGettextTranslator(LUMO_TRANSLATION_DOMAIN, &app));
    // The desktop matches the window to its launcher entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantor.people.QuickBrowser"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.vantor.people.svg")));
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
    // Said in the window too, which a program started from a menu has no terminal for.
    QString unusableDatabase;
    if (!manager->isUsable()) {
        const QString shownPath = databasePath.isEmpty() ? QStringLiteral("the default one") : QLatin1Char('"') + databasePath + QLatin1Char('"');
        unusableDatabase = QStringLiteral("cannot use the person database %1: %2").arg(shownPath, databaseProblem(manager->databaseFailure()));
        fail(unusableDatabase);
    }

    QQmlApplicationEngine engine;
    QQuickWindow *const window = QuickBrowser::load(&engine, parser.value(personOption), unusableDatabase);
    if (!window) {
        return fail(QStringLiteral("cannot load the window"));
    }
    if (parser.isSet(screenshotOption)) {
        const QString file = parser.value(screenshotOption);
        auto *const shot = new WindowShot(window, file, &app);
        QObject::connect(shot, &WindowShot::finished, &app, [window, file, unusableDatabase](bool saved) {
            if (!saved) {
                QCoreApplication::exit(fail(QStringLiteral("cannot write the screenshot \"%1\"").arg(file)));
                return;
            }
            // The picture shows that the person is unknown; the run did not show the person.
            const QString unknownPerson = window->property("unknownPersonUri").toString();
            if (!unusableDatabase.isEmpty()) {
                QCoreApplication::exit(Refused);
                return;
            }
            QCoreApplication::exit(unknownPerson.isEmpty() ? Done : fail(QStringLiteral("no person \"%1\"").arg(unknownPerson)));
        });
        shot->start();
    }
    return app.exec();
}
