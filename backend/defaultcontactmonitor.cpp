#include "defaultcontactmonitor.h"

using namespace Orvel;

DefaultContactMonitor::DefaultContactMonitor(const QString &contactUri, const QSharedPointer<AllContactsMonitor> &allContactsMonitor)
    : ContactMonitor(contactUri)
    , m_allContactsMonitor(allContactsMonitor)
{
    connect(allContactsMonitor.data(), &AllContactsMonitor::contactAdded, this, &DefaultContactMonitor::onContactAdded);
    connect(allContactsMonitor.data(), &AllContactsMonitor::contactRemoved, this, &DefaultContactMonitor::onContactRemoved);
    connect(allContactsMonitor.data(), &AllContactsMonitor::contactChanged, this, &DefaultContactMonitor::onContactChanged);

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
