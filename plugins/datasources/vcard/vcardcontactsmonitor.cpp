// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardcontactsmonitor.h"

#include "vcardstore.h"

// Relays a store's contact signals as its own, answers contact queries from that store, and
// reports the initial fetch either through a queued call, when the store is already loaded, or
// through the store's loaded signal.
VCardContactsMonitor::VCardContactsMonitor(VCardStore *store)
    : m_store(store)
{
    connect(store, &VCardStore::contactAdded, this, &AllContactsMonitor::contactAdded);
    connect(store, &VCardStore::contactChanged, this, &AllContactsMonitor::contactChanged);
    connect(store, &VCardStore::contactRemoved, this, &AllContactsMonitor::contactRemoved);
    if (store->isLoaded()) {
        // Nobody can listen yet inside the constructor.
        QMetaObject::invokeMethod(
            this, [this] { emitInitialFetchComplete(true); }, Qt::QueuedConnection);
    } else {
        // Connected before start(), so that a load finishing within that call is still reported.
        connect(store, &VCardStore::loaded, this, &VCardContactsMonitor::emitInitialFetchComplete);
        store->start();
    }
}

VCardContactsMonitor::~VCardContactsMonitor() = default;

QMap<QString, Orvel::AbstractContact::Ptr> VCardContactsMonitor::contacts()
{
    // Without a store the map is empty.
    return m_store ? m_store->contacts() : QMap<QString, Orvel::AbstractContact::Ptr>();
}
