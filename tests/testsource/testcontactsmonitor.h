// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTCONTACTSMONITOR_H
#define TESTCONTACTSMONITOR_H

#include "lumopeopletestsource_export.h"

#include <LumoPeopleBackend/allcontactsmonitor.h>

#include <memory>

class TestContactStore;

/** The all-contacts monitor of a test data source: lists its store and relays its events. */
class LUMOPEOPLETESTSOURCE_EXPORT TestContactsMonitor : public Orvel::AllContactsMonitor
{
    Q_OBJECT
public:
    explicit TestContactsMonitor(const std::shared_ptr<TestContactStore> &store);
    ~TestContactsMonitor() override;

    QMap<QString, Orvel::AbstractContact::Ptr> contacts() override;

    /** Records and reports the end of the initial fetch. */
    void reportInitialFetch(bool success);

private:
    const std::shared_ptr<TestContactStore> m_store;
};

#endif
