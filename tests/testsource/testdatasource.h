// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTDATASOURCE_H
#define TESTDATASOURCE_H

#include "lumopeopletestsource_export.h"
#include "testcontactstore.h"

#include <LumoPeopleBackend/basepersonsdatasource.h>

#include <memory>

/** A data source for tests that can neither add nor delete contacts; scripted through store(). */
class LUMOPEOPLETESTSOURCE_EXPORT TestDataSource : public Orvel::BasePersonsDataSource
{
    Q_OBJECT
public:
    explicit TestDataSource(const QString &sourceId, TestContactStore::ContactKind kind = TestContactStore::ReadOnlyContacts);
    ~TestDataSource() override;

    QString dataSourceId() const override;
    TestContactStore *store() const;

protected:
    Orvel::AllContactsMonitor *createAllContactsMonitor() override;

private:
    const QString m_sourceId;
    const std::shared_ptr<TestContactStore> m_store;
};

#endif
