// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_BASEPERSONSDATASOURCEV2_H
#define ORVEL_BASEPERSONSDATASOURCEV2_H

#include "basepersonsdatasource.h"

#include <QVariantMap>

namespace Orvel
{

/** A data source that can also create and delete contacts. */
class LUMOPEOPLEBACKEND_EXPORT BasePersonsDataSourceV2 : public BasePersonsDataSource
{
    Q_OBJECT
public:
    explicit BasePersonsDataSourceV2(QObject *parent = nullptr, const QVariantList &args = QVariantList());
    ~BasePersonsDataSourceV2() override;

    /** Creates a contact from a map of property keys to values; returns whether it was created. */
    virtual bool addContact(const QVariantMap &properties) = 0;

    /** Deletes the contact with @p uri; returns whether it was deleted. */
    virtual bool deleteContact(const QString &uri) = 0;
};

}

#endif
