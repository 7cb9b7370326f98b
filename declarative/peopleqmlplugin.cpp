// SPDX-License-Identifier: LGPL-2.1-or-later
#include "peopleqmlplugin.h"

#include "actiontypewrapper.h"
#include "avatarimageprovider.h"
#include "declarativepersondata.h"
#include "declarativepersonpluginmanager.h"
#include "personactionsmodel.h"

#include <LumoPeople/avataruri.h>
#include <LumoPeople/persondata.h>
#include <LumoPeople/personsmodel.h>
#include <LumoPeople/personssortfilterproxymodel.h>
#include <LumoPeopleWidgets/personactions.h>

#include <QQmlEngine>

// Makes the people classes known to QML in two steps: registerTypes() declares types under the
// module's URI, and initializeEngine() then equips each engine with an avatar image provider.
// Models and the person wrapper can be created in QML, while the plugin manager is a singleton
// that this function makes on demand.
static QObject *createPersonPluginManager(QQmlEngine *, QJSEngine *)
{
    // No parent is needed, as the QML engine takes ownership of the singleton.
    return new DeclarativePersonPluginManager;
}

void PeopleQMLPlugin::registerTypes(const char *uri)
{
    qmlRegisterType<Orvel::PersonsModel>(uri, 1, 0, "PersonsModel");
    qmlRegisterType<Orvel::PersonsSortFilterProxyModel>(uri, 1, 0, "PersonsSortFilterProxyModel");
    qmlRegisterType<Orvel::PersonActionsModel>(uri, 1, 0, "PersonActions");
    qmlRegisterType<DeclarativePersonData>(uri, 1, 0, "PersonData");
    // QML must know this type to read the "person" property of PersonData, but cannot create it by
    // name.
    qmlRegisterAnonymousType<Orvel::PersonData>(uri, 1);
    qmlRegisterUncreatableType<ActionTypeWrapper>(uri, 1, 0, "ActionType", QStringLiteral("You cannot create ActionType"));
    qmlRegisterSingletonType<DeclarativePersonPluginManager>(uri, 1, 0, "PersonPluginManager", createPersonPluginManager);
    qmlRegisterUncreatableMetaObject(Orvel::staticMetaObject, uri, 1, 0, "Orvel", QStringLiteral("Access to enums & flags only"));
}

void PeopleQMLPlugin::initializeEngine(QQmlEngine *engine, const char *uri)
{
    Q_UNUSED(uri)
    engine->addImageProvider(Orvel::AvatarUri::providerName(), new AvatarImageProvider);
}
