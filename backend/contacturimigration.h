// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_CONTACTURIMIGRATION_H
#define ORVEL_CONTACTURIMIGRATION_H

#include <QObject>
#include <QString>

namespace Orvel
{
/**
 * What a data source implements beside BasePersonsDataSource when the URIs it gives its
 * contacts changed form between its versions, so that merges stored under an earlier form
 * are kept: the persons model moves them to the current form as it loads the stored persons.
 * Found with qobject_cast, so sources without it need nothing.
 */
class ContactUriMigration
{
public:
    virtual ~ContactUriMigration() = default;

    /**
     * The URI under which the source lists now the contact that was stored as
     * @p storedUri; a null string when @p storedUri is of the current form, or of an
     * earlier one that names no contact the source can place.
     */
    virtual QString currentContactUri(const QString &storedUri) const = 0;
};
}

Q_DECLARE_INTERFACE(Orvel::ContactUriMigration, "org.vantor.orvel.ContactUriMigration/1.0")

#endif
