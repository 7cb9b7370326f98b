#include "vcardcontact.h"

#include "vcardstore.h"

VCardContact::VCardContact(const QString &uri, const QVariantMap &properties, VCardStore *store)
    : m_uri(uri)
    , m_properties(properties)
    , m_store(store)
{
}

VCardContact::~VCardContact() = default;

QVariant VCardContact::customProperty(const QString &key) const
{
    return m_properties.value(key);
}

bool VCardContact::setCustomProperty(const QString &key, const QVariant &value)
{
    return m_store && m_store->writeProperty(m_uri, key, value);
}
