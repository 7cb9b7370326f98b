// SPDX-License-Identifier: LGPL-2.1-or-later
#include "quickbrowser.h"

#include "contactediting.h"
#include "personsearchmodel.h"
#include "roundavatarprovider.h"
#include "sourcesynchronizer.h"

#include <LumoCoreAddons/vpluginmetadata.h>
#include <LumoPeople/personpluginmanager.h>

#include <QCoreApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace
{
// Prepares a QML engine and loads the launcher's main window into it. load() registers the types,
// adds the import path and the avatar provider and sets the initial properties before it loads the
// main file, because the QML may need them while its objects are created. The window is then taken
// from the engine's root objects.
const QString s_mainFile = QStringLiteral("qrc:/main.qml");
const char s_launcherModule[] = "LumoPeopleQuick";

void registerLauncherTypes()
{
    // A static local is initialised once per process, so loading a second window does not register
    // the types again.
    static const bool registered = [] {
        qmlRegisterType<PersonSearchModel>(s_launcherModule, 1, 0, "PersonSearchModel");
        qmlRegisterType<ContactEditing>(s_launcherModule, 1, 0, "ContactEditing");
        qmlRegisterType<SourceSynchronizer>(s_launcherModule, 1, 0, "SourceSynchronizer");
        return true;
    }();
    Q_UNUSED(registered)
}
}

QString QuickBrowser::moduleFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(LUMOPEOPLE_QUICK_QML_RELATIVE_DIR));
}

QQuickWindow *QuickBrowser::load(QQmlApplicationEngine *engine, const QString &personUri, const QString &databaseProblem)
{
    registerLauncherTypes();
    engine->addImportPath(moduleFolder());
    // The engine takes ownership of the provider and deletes it, so nothing here may.
    engine->addImageProvider(RoundAvatarProvider::Name, new RoundAvatarProvider(engine));
    // Asking the registry loads the data source plugins, which the persons model does anyway.
    engine->setInitialProperties({
        {QStringLiteral("hasDataSources"), !Orvel::PersonPluginManager::dataSourcePlugins().isEmpty()},
        {QStringLiteral("hasActionPlugins"), !VPluginMetaData::findPlugins(QStringLiteral(LUMO_ACTION_PLUGIN_NAMESPACE)).isEmpty()},
        {QStringLiteral("initialPersonUri"), personUri},
        {QStringLiteral("databaseProblem"), databaseProblem},
    });
    engine->load(QUrl(s_mainFile));
    const QList<QObject *> roots = engine->rootObjects();
    // Also null when the first root object is not a window.
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}
