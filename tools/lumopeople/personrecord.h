// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_PERSONRECORD_H
#define LUMOPEOPLE_PERSONRECORD_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QModelIndex;

/** What the tool prints of one person, read once from a person row of a persons model. */
class PersonRecord
{
public:
    struct Contact {
        QString uri; ///< the contact URI that the other commands take
        QString name; ///< the contact's own name
    };

    /** The person of the person row @p row. */
    static PersonRecord read(const QModelIndex &row);

    /**
     * The record as one JSON object, its keys sorted as QJsonObject sorts them, laid out
     * for a place @p depth levels deep in an indented document (0: the whole document).
     */
    QByteArray toJson(int depth) const;

    QString id; ///< the person URI, or a lone contact's URI
    QString name;
    QStringList emails;
    QStringList phoneNumbers;
    QStringList groups;
    QVector<Contact> contacts;
};

Q_DECLARE_TYPEINFO(PersonRecord::Contact, Q_MOVABLE_TYPE);

#endif
