// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTCONTACT_H
#define TESTCONTACT_H

#include "lumopeopletestsource_export.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QVariantMap>

#include <mutex>

/**
 * A contact of the test data source: a property map that may be read and changed from
 * any thread. Keys the map does not hold are answered with a null QVariant.
 */
class LUMOPEOPLETESTSOURCE_EXPORT TestContact : public Orvel::AbstractContact
{
public:
    explicit TestContact(const QVariantMap &properties = QVariantMap());
    ~TestContact() override;

    QVariant customProperty(const QString &key) const override;

    QVariantMap properties() const;
    void setProperties(const QVariantMap &properties);
    void setProperty(const QString &key, const QVariant &value);

private:
    mutable std::mutex m_mutex;
    QVariantMap m_properties;
};

#endif
