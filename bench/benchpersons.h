// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BENCHPERSONS_H
#define BENCHPERSONS_H

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <cstdlib>

/** The contact URIs of the benchmarks' sources. */
inline QString benchContactUri(int number)
{
    return QStringLiteral("bench:%1").arg(number);
}

/**
 * Stores persons 1 to @p personCount of two or three contacts each (benchContactUri(0)
 * upwards) in the database at @p databasePath, in one transaction, through the connection
 * @p connectionName, which stays open. Returns the first contact left in no person.
 */
inline int storeBenchPersons(const QString &databasePath, const QString &connectionName, int personCount)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(databasePath);
    if (!db.open()) {
        qFatal("cannot open the benchmark database");
    }
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO persons VALUES (?, ?)"));
    int contact = 0;
    for (int person = 1; person <= personCount; ++person) {
        for (int member = 0, size = 2 + person % 2; member < size; ++member) {
            insert.bindValue(0, benchContactUri(contact++));
            insert.bindValue(1, person);
            insert.exec();
        }
    }
    db.commit();
    return contact;
}

#endif
