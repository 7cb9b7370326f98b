// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDCONTACTSMONITOR_H
#define VCARDCONTACTSMONITOR_H

#include <LumoPeopleBackend/allcontactsmonitor.h>

#include <QPointer>

class VCardStore;

/** Publishes the contacts of a VCardStore; the store may outlive several monitors. */
class VCardContactsMonitor : public Orvel::AllContactsMonitor
{
    Q_OBJECT
public:
    explicit VCardContactsMonitor(VCardStore *store);
    ~VCardContactsMonitor() override;

    QMap<QString, Orvel::AbstractContact::Ptr> contacts() override;

private:
    QPointer<VCardStore> const m_store;
};

#endif
