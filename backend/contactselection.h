// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_CONTACTSELECTION_H
#define ORVEL_CONTACTSELECTION_H

#include <QObject>
#include <QString>
#include <QStringList>

namespace Orvel
{
/**
 * What a data source implements beside BasePersonsDataSource when it can list a few of
 * its contacts much quicker than all of them, for a program that needs only those: a
 * command about one person of a large address book. Found with qobject_cast, so sources
 * without it need nothing; they list all their contacts, as every source does when it
 * cannot tell.
 */
class ContactSelection
{
public:
    virtual ~ContactSelection() = default;

    /**
     * In @p uris the URIs of the contacts the source would list from the file at
     * @p canonicalPath, in file order (none when it reads no contact from there); false
     * when the source cannot tell without listing all its contacts.
     */
    virtual bool contactsInFile(const QString &canonicalPath, QStringList *uris) = 0;

    /**
     * Asks the source to list, of its contacts, only those whose URIs are in @p uris;
     * URIs it does not know are left out. Whether it will: when not, it lists all its
     * contacts, which holds the selected ones too. Call before the contacts are listed.
     */
    virtual bool selectContacts(const QStringList &uris) = 0;
};
}

Q_DECLARE_INTERFACE(Orvel::ContactSelection, "org.vantor.orvel.ContactSelection/1.0")

#endif
