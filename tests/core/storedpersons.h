// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef STOREDPERSONS_H
#define STOREDPERSONS_H

#include <LumoPeople/personmanager.h>

#include <QSqlDatabase>
#include <QSqlQuery>

/**
 * Dissolves every person of the process-wide database and lets new persons be numbered
 * from 1 again, as in a fresh database; whether that worked and none is left.
 */
inline bool dissolveStoredPersons()
{
    PersonManager *const manager = PersonManager::instance();
    const QStringList persons = manager->allPersons().uniqueKeys();
    for (const QString &personUri : persons) {
        manager->unmergeContact(personUri);
    }
    // A real database never hands a number out twice; the mark of the highest one is
    // reset on the instance's own connection, so it announces nothing.
    QSqlQuery reset(QSqlDatabase::database(QStringLiteral("orvelPersonsManager"), false));
    return reset.exec(QStringLiteral("UPDATE personStoreState SET lastPersonID = 0")) && manager->allPersons().isEmpty();
}

#endif
