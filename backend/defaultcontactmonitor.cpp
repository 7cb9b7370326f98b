// SPDX-License-Identifier: LGPL-2.1-or-later
#include "defaultcontactmonitor.h"

using namespace Orvel;

namespace
{
/** The contact that @p monitor lists under @p contactUri, or null. */
AbstractContact::Ptr listedContact(AllContactsMonitor &monitor, const QString &contactUri)
{
    return monitor.contacts().value(contactUri);
}
}

class DefaultContactMonitorPrivate
{
public:
    explicit DefaultContactMonitorPrivate(const QSharedPointer<AllContactsMonitor> &monitor)
        : allContactsMonitor(monitor)
    {
    }

    // Held for the whole life of this monitor, so the source keeps handing out the same one.
    const QSharedPointer<AllContactsMonitor> allContactsMonitor;
};

DefaultContactMonitor::DefaultContactMonitor(const QString &contactUri, const QSharedPointer<AllContactsMonitor> &allContactsMonitor)
    : ContactMonitor(contactUri)
    , d(new DefaultContactMonitorPrivate(allContactsMonitor))
{
    if (!allContactsMonitor) {
        return;
    }
    AllContactsMonitor *const monitor = allContactsMonitor.data();
    connect(monitor, &AllContactsMonitor::contactAdded, this, &DefaultContactMonitor::onContactAdded);
    connect(monitor, &AllContactsMonitor::contactRemoved, this, &DefaultContactMonitor::onContactRemoved);
    connect(monitor, &AllContactsMonitor::contactChanged, this, &DefaultContactMonitor::onContactChanged);
    // A source may hand over its first listing with the end of the fetch alone, without
    // announcing each contact; a monitor made before that takes its contact from it then.
    connect(monitor, &AllContactsMonitor::initialFetchComplete, this, [this, monitor] {
        const AbstractContact::Ptr listed = listedContact(*monitor, this->contactUri());
        if (listed && listed != contact()) {
            setContact(listed);
        }
    });

    if (const AbstractContact::Ptr listed = listedContact(*monitor, contactUri)) {
        setContact(listed);
    }
}

DefaultContactMonitor::~DefaultContactMonitor() = default;

void DefaultContactMonitor::onContactAdded(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    if (contactUri == this->contactUri()) {
        setContact(contact);
    }
}

void DefaultContactMonitor::onContactChanged(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    if (contactUri == this->contactUri()) {
        setContact(contact);
    }
}

void DefaultContactMonitor::onContactRemoved(const QString &contactUri)
{
    if (contactUri == this->contactUri()) {
        setContact(AbstractContact::Ptr());
    }
}
