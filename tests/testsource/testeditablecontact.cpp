// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testeditablecontact.h"

// Forwards reads and writes to a TestContact shared with the store, so an edit is visible there
// but is not announced.
static const QString s_readOnlyKeys = QStringLiteral("readOnlyKeys");

TestEditableContact::TestEditableContact(const QExplicitlySharedDataPointer<TestContact> &data)
    : m_data(data)
{
}

TestEditableContact::~TestEditableContact() = default;

QVariant TestEditableContact::customProperty(const QString &key) const
{
    return m_data->customProperty(key);
}

bool TestEditableContact::setCustomProperty(const QString &key, const QVariant &value)
{
    // Read again on each write, so a test can change the list at any time. Without it the list is
    // empty and no key is refused.
    if (m_data->customProperty(s_readOnlyKeys).toStringList().contains(key)) {
        return false;
    }
    m_data->setProperty(key, value);
    return true;
}

TestContact *TestEditableContact::data() const
{
    return m_data.data();
}
