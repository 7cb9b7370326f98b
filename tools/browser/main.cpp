// SPDX-License-Identifier: LGPL-2.1-or-later
#include "browserwindow.h"
#include "earlycommandline.h"
#include "screenshot.h"
#include "storefailure.h"

#include <LumoI18n/vgettexttranslator.h>
#include <LumoPeople/personmanager.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>

#include <cstdio>

namespace
{
const QSize s_windowSize(960, 600);
}

int main(int argc, char **argv)
{
    QApplication::setApplicationName(QStringLiteral("lumopeople-browser"));
    QApplication::setApplicationVersion(QStringLiteral(LUMOPEOPLE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::translate("main", "Browses, searches and merges the persons of your address books."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption databaseOption(QStringLiteral("database"),
                                            QApplication::translate("main", "Uses the person database <path> instead of the default one."),
                                            QStringLiteral("path"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QApplication::translate("main", "Writes the settled window into the PNG file <file> and exits."),
                                              QStringLiteral("file"));
    const QCommandLineOption duplicatesShotOption(
        QStringLiteral("screenshot-duplicates"),
        QApplication::translate("main", "Writes the duplicates manager, its first group opened, into the PNG file <file> and exits."),
        QStringLiteral("file"));
    parser.addOptions({databaseOption, screenshotOption, duplicatesShotOption});

    // Read before the application object picks its platform: help and the version are
    // printed and screenshots rendered without any display.
    const bool printsOnly = EarlyCommandLine::asksForTextOnly(parser, argc, argv);
    const bool rendersOffscreen = parser.isSet(screenshotOption) || parser.isSet(duplicatesShotOption);
    if (printsOnly || (rendersOffscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The window's own texts come from the catalogues of the libraries' domain.
    QApplication::installTranslator(new VGettextTranslator(LUMO_TRANSLATION_DOMAIN, &app));
    // The desktop matches the window to its launcher entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantor.people.Browser"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.vantor.people.svg")));
    // The plugins lie at a fixed place relative to the binary, in the build tree as after
    // install; Qt's own paths and QT_PLUGIN_PATH still apply after it.
    QApplication::addLibraryPath(QDir(QApplication::applicationDirPath()).filePath(QStringLiteral(LUMOPEOPLE_PLUGIN_RELATIVE_DIR)));
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "lumopeople-browser: unexpected argument \"%s\" (see --help)\n", qPrintable(parser.positionalArguments().constFirst()));
        return 2;
    }

    // Chosen before anything else can open the default database.
    const QString databasePath = parser.value(databaseOption);
    const PersonManager *const database = PersonManager::instance(databasePath);
    if (!database->isUsable()) {
        const QString which = databasePath.isEmpty() ? QApplication::translate("main", "the default person database")
                                                     : QStringLiteral("\"%1\"").arg(databasePath);
        std::fprintf(stderr, "lumopeople-browser: %s: %s\n", qPrintable(which), qPrintable(storeFailureText(database, database->databaseFailure())));
        // The window says so too, and still shows the contacts; a screenshot would not.
        if (rendersOffscreen) {
            return 1;
        }
    }

    BrowserWindow window;
    window.resize(s_windowSize);
    // The screenshot lives with the window.
    if (parser.isSet(duplicatesShotOption)) {
        new Screenshot(&window, Screenshot::DuplicatesManager, parser.value(duplicatesShotOption));
    } else if (parser.isSet(screenshotOption)) {
        new Screenshot(&window, Screenshot::Window, parser.value(screenshotOption));
    }
    window.show();
    return app.exec();
}
