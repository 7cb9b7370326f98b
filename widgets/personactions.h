// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONACTIONS_H
#define ORVEL_PERSONACTIONS_H

#include <LumoPeopleWidgets/lumopeoplewidgets_export.h>

#include <QList>
#include <QObject>

class QAction;

namespace Orvel
{
// The namespace's meta-object carries its enums to QML.
Q_NAMESPACE_EXPORT(LUMOPEOPLEWIDGETS_EXPORT)

/** The kind of a person action, stated by the action's dynamic property "actionType". */
enum ActionType {
    TextChatAction = 0,
    AudioCallAction = 1,
    VideoCallAction = 2,
    SendEmailAction = 3,
    SendFileAction = 4,
    OtherAction = 100,
};
Q_ENUM_NS(ActionType)

/**
 * The actions of every installed action plugin ("orvel/actions") for the person or
 * contact @p personUri, in plugin listing order. The actions are children of @p parent,
 * and so are the plugin objects that made them, so that an action can rely on its plugin
 * while it lives. With a null @p parent the caller owns the actions, and the plugin
 * objects are gone when the call returns.
 */
LUMOPEOPLEWIDGETS_EXPORT QList<QAction *> actionsForPerson(const QString &personUri, QObject *parent);
}

#endif
