// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_DEFAULTCONTACTMONITOR_H
#define ORVEL_DEFAULTCONTACTMONITOR_H

#include "allcontactsmonitor.h"
#include "contactmonitor.h"
#include <LumoPeopleBackend/lumopeoplebackend_export.h>

#include <QSharedPointer>

#include <memory>

class DefaultContactMonitorPrivate;

/**
 * A contact monitor derived from a data source's all-contacts monitor.
 *
 * It keeps the all-contacts monitor alive and follows the notifications that name
 * its own contact URI. Without an all-contacts monitor its contact stays null.
 */
class LUMOPEOPLEBACKEND_EXPORT DefaultContactMonitor : public Orvel::ContactMonitor
{
    Q_OBJECT
public:
    DefaultContactMonitor(const QString &contactUri, const QSharedPointer<Orvel::AllContactsMonitor> &allContactsMonitor);
    ~DefaultContactMonitor() override;

private Q_SLOTS:
    void onContactAdded(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void onContactChanged(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void onContactRemoved(const QString &contactUri);

private:
    std::unique_ptr<DefaultContactMonitorPrivate> const d;
};

#endif
