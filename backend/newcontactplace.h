// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_NEWCONTACTPLACE_H
#define ORVEL_NEWCONTACTPLACE_H

#include <QObject>
#include <QString>
#include <QStringList>

namespace Orvel
{
/**
 * What an editable data source implements beside BasePersonsDataSourceV2 when it keeps
 * its contacts on this machine, in a place made of collections, so that a program can
 * let the user choose the collection of a new contact: it passes the name in the
 * contact's "collection" property (AbstractContact::CollectionProperty). Found with
 * qobject_cast; a program's new contacts go to such a source unless the user names another.
 */
class NewContactPlace
{
public:
    virtual ~NewContactPlace() = default;

    /** Where new contacts go, as the user knows it (a folder's path); empty when the source has no such place. */
    virtual QString newContactPlace() const = 0;

    /** The names of the collections of newContactPlace(), in the order to offer them. */
    virtual QStringList newContactCollections() const = 0;

    /** One line saying why the source cannot create a contact now; a null string when it can. */
    virtual QString newContactRefusal() const = 0;
};
}

Q_DECLARE_INTERFACE(Orvel::NewContactPlace, "org.vantor.orvel.NewContactPlace/1.0")

#endif
