// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_CONTACTMONITOR_H
#define ORVEL_CONTACTMONITOR_H

#include "abstractcontact.h"
#include <LumoPeopleBackend/lumopeoplebackend_export.h>

#include <QObject>

#include <memory>

namespace Orvel
{
class ContactMonitorPrivate;

/**
 * Follows one contact of a data source, identified by its URI.
 *
 * Data sources publish the current contact with setContact(); every call is
 * announced by contactChanged(), also when the same contact object is set again
 * after it changed in place.
 */
class LUMOPEOPLEBACKEND_EXPORT ContactMonitor : public QObject
{
    Q_OBJECT
public:
    explicit ContactMonitor(const QString &contactUri);
    ~ContactMonitor() override;

    /** The URI given at construction. */
    QString contactUri() const;

    /** The current contact; null while the contact does not exist (not yet fetched, or removed). */
    AbstractContact::Ptr contact() const;

    /** Publishes @p contact as the current contact and emits contactChanged(). */
    void setContact(const AbstractContact::Ptr &contact);

Q_SIGNALS:
    void contactChanged();

private:
    std::unique_ptr<ContactMonitorPrivate> const d;
};

}

#endif
