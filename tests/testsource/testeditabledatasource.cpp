// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testeditabledatasource.h"

#include "testcontactsmonitor.h"

// Turns requests to add and delete contacts into calls on its store, which announces the change
// through its live monitor. The URI is built from source id and name, so two contacts of the same
// name count as duplicates.
TestEditableDataSource::TestEditableDataSource(const QString &sourceId, QObject *parent)
    : BasePersonsDataSourceV2(parent)
    , m_sourceId(sourceId)
    , m_store(std::make_shared<TestContactStore>(TestContactStore::EditableContacts))
{
}

TestEditableDataSource::~TestEditableDataSource() = default;

QString TestEditableDataSource::dataSourceId() const
{
    return m_sourceId;
}

TestContactStore *TestEditableDataSource::store() const
{
    return m_store.get();
}

bool TestEditableDataSource::addContact(const QVariantMap &properties)
{
    // A missing name gives a null QVariant, hence an empty string.
    const QString name = properties.value(Orvel::AbstractContact::NameProperty).toString();
    if (name.isEmpty()) {
        return false;
    }
    const QString uri = m_sourceId + QLatin1Char(':') + name;
    // Checked here because the store's addContact() would overwrite the existing contact.
    if (m_store->contact(uri)) {
        return false;
    }
    m_store->addContact(uri, properties);
    return true;
}

bool TestEditableDataSource::deleteContact(const QString &uri)
{
    return m_store->removeContact(uri);
}

Orvel::AllContactsMonitor *TestEditableDataSource::createAllContactsMonitor()
{
    return m_store->createMonitor();
}
