#include "defaultcontactmonitor.h"

using namespace Orvel;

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
    const AllContactsMonitor *monitor = allContactsMonitor.data();
    connect(monitor, &AllContactsMonitor::contactAdded, this, &DefaultContactMonitor::onContactAdded);
    connect(monitor, &AllContactsMonitor::contactRemoved, this, &DefaultContactMonitor::onContactRemoved);
    connect(monitor, &AllContactsMonitor::contactChanged, this, &DefaultContactMonitor::onContactChanged);

    const QMap<QString, AbstractContact::Ptr> contacts = allContactsMonitor->contacts();
    const auto it = contacts.constFind(contactUri);
    if (it != contacts.constEnd()) {
        setContact(it.value());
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
