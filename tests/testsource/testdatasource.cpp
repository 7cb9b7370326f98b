// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testdatasource.h"

#include "testcontactsmonitor.h"

// Gives a TestContactStore a source id and hands out its monitors; the store is made as a shared
// pointer because the monitors co-own it and createMonitor() calls shared_from_this().
TestDataSource::TestDataSource(const QString &sourceId, TestContactStore::ContactKind kind)
    : m_sourceId(sourceId)
    , m_store(std::make_shared<TestContactStore>(kind))
{
}

TestDataSource::~TestDataSource() = default;

QString TestDataSource::dataSourceId() const
{
    return m_sourceId;
}

TestContactStore *TestDataSource::store() const
{
    return m_store.get();
}

Orvel::AllContactsMonitor *TestDataSource::createAllContactsMonitor()
{
    return m_store->createMonitor();
}
