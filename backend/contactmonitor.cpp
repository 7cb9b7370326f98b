// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contactmonitor.h"

using namespace Orvel;

class Orvel::ContactMonitorPrivate
{
public:
    QString contactUri;
    AbstractContact::Ptr contact;
};

ContactMonitor::ContactMonitor(const QString &contactUri)
    : d(new ContactMonitorPrivate)
{
    d->contactUri = contactUri;
}

ContactMonitor::~ContactMonitor() = default;

QString ContactMonitor::contactUri() const
{
    return d->contactUri;
}

AbstractContact::Ptr ContactMonitor::contact() const
{
    return d->contact;
}

void ContactMonitor::setContact(const AbstractContact::Ptr &contact)
{
    // Assigning the stored contact again changes nothing, but the signal still goes out:
    // sources report a contact changed in place by setting the same one again.
    d->contact = contact;
    Q_EMIT contactChanged();
}
