// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testcontact.h"

// Keeps one contact's properties in a map behind a mutex. Readers get copies taken under the lock,
// so later writes leave a returned map unchanged. setProperties() replaces the whole map, while
// setProperty() adds or overwrites one key.
TestContact::TestContact(const QVariantMap &properties)
    : m_properties(properties)
{
}

TestContact::~TestContact() = default;

QVariant TestContact::customProperty(const QString &key) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_properties.value(key);
}

QVariantMap TestContact::properties() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_properties;
}

void TestContact::setProperties(const QVariantMap &properties)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_properties = properties;
}

void TestContact::setProperty(const QString &key, const QVariant &value)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_properties.insert(key, value);
}
