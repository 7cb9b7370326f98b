// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTPERSONACTIONS_H
#define TESTPERSONACTIONS_H

#include <LumoPeople/persondata.h>
#include <LumoPeopleWidgets/personactions.h>

#include <QAction>

/**
 * An action of the test plugins: its text is @p verb and the person's name, its object
 * name the person URI the plugin was asked about, and it states its kind.
 */
inline QAction *makeTestAction(const QString &verb, Orvel::ActionType type, const Orvel::PersonData &person, QObject *parent)
{
    auto *const action = new QAction(verb + QLatin1Char(' ') + person.name(), parent);
    action->setObjectName(person.personUri());
    action->setProperty("actionType", type);
    return action;
}

#endif
