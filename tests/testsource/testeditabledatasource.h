// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTEDITABLEDATASOURCE_H
#define TESTEDITABLEDATASOURCE_H

#include "lumopeopletestsource_export.h"
#include "testcontactstore.h"

#include <LumoPeopleBackend/basepersonsdatasourcev2.h>

#include <memory>

/**
 * A data source for tests that adds and deletes contacts on request; its contacts are
 * editable. Scripted through store().
 */
class LUMOPEOPLETESTSOURCE_EXPORT TestEditableDataSource : public Orvel::BasePersonsDataSourceV2
{
    Q_OBJECT
public:
    explicit TestEditableDataSource(const QString &sourceId, QObject *parent = nullptr);
    ~TestEditableDataSource() override;

    QString dataSourceId() const override;
    TestContactStore *store() const;

    /** Adds a contact with URI "<source id>:<properties' name>"; false without a name or when it exists. */
    bool addContact(const QVariantMap &properties) override;
    bool deleteContact(const QString &uri) override;

protected:
    Orvel::AllContactsMonitor *createAllContactsMonitor() override;

private:
    const QString m_sourceId;
    const std::shared_ptr<TestContactStore> m_store;
};

#endif
