// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>
#include <QUrl>

// Usage: qmlconsumer <plugin directory> <QML file>
// Runs the QML file through the installed module org.vantor.people, found on the QML
// import path, with the data source plugin of the plugin directory, and prints the
// names of the persons that the file lists, one a line.
int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: qmlconsumer <plugin directory> <QML file>\n";
        return 2;
    }
    QCoreApplication::addLibraryPath(QString::fromLocal8Bit(argv[1]));

    QQmlApplicationEngine engine;
    engine.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2])));
    if (engine.rootObjects().isEmpty()) {
        err << "the QML file could not be loaded\n";
        return 1;
    }
    // The file announces its list once every data source has delivered, which happens
    // on a later pass of the event loop.
    QObject *const root = engine.rootObjects().constFirst();
    QObject::connect(root, SIGNAL(listed()), &app, SLOT(quit()));
    app.exec();
    const QStringList names = root->property("names").toStringList();
    for (const QString &name : names) {
        out << name << '\n';
    }
    return 0;
}
