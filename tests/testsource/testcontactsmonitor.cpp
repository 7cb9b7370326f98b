// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testcontactsmonitor.h"

#include "testcontactstore.h"

// Answers contacts() with a snapshot from the store, which it keeps alive through a shared pointer
// so that its destructor can still deregister there.
TestContactsMonitor::TestContactsMonitor(const std::shared_ptr<TestContactStore> &store)
    : m_store(store)
{
}

TestContactsMonitor::~TestContactsMonitor()
{
    m_store->forgetMonitor(this);
}

QMap<QString, Orvel::AbstractContact::Ptr> TestContactsMonitor::contacts()
{
    return m_store->contacts();
}

void TestContactsMonitor::reportInitialFetch(bool success)
{
    emitInitialFetchComplete(success);
}
