// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_ACTIONTYPEWRAPPER_H
#define ORVEL_ACTIONTYPEWRAPPER_H

#include <LumoPeopleWidgets/personactions.h>

#include <QObject>

/** The kinds of person actions for QML, read as ActionType.TextChatAction and so on; never created. */
class ActionTypeWrapper : public QObject
{
    Q_OBJECT
public:
    enum ActionType {
        TextChatAction = Orvel::TextChatAction,
        AudioCallAction = Orvel::AudioCallAction,
        VideoCallAction = Orvel::VideoCallAction,
        SendEmailAction = Orvel::SendEmailAction,
        SendFileAction = Orvel::SendFileAction,
        OtherAction = Orvel::OtherAction,
    };
    Q_ENUM(ActionType)
};

#endif
