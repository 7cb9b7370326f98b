// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef DAMAGEDPERSONS_H
#define DAMAGEDPERSONS_H

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

/**
 * Overwrites the head of the persons table's first page in the closed database at
 * @p path, as a failing disk or a crash of another program might: the file still opens as
 * a person database, but reading the table fails. Whether that worked.
 */
inline bool damagePersonsTable(const QString &path)
{
    qint64 offset = -1;
    {
        const QString connection = QStringLiteral("damaging");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            QSqlQuery page(db);
            QSqlQuery size(db);
            if (db.open() && page.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'persons'")) && page.next()
                && size.exec(QStringLiteral("PRAGMA page_size")) && size.next()) {
                offset = (page.value(0).toLongLong() - 1) * size.value(0).toLongLong();
            }
        }
        QSqlDatabase::removeDatabase(connection);
    }
    QFile file(path);
    return offset > 0 && file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(QByteArray(16, '\xff')) == 16;
}

#endif
