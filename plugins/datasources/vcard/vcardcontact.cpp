#include "vcardcontact.h"

#include "vcardcontactmapping.h"
#include "vcardstore.h"

const QString VCardContact::FileProperty = QStringLiteral("vcard-file");

VCardContact::VCardContact(const QString &uri, const QString &path, const QByteArray &text, VCardStore *store)
    : m_uri(uri)
    , m_path(path)
    , m_text(text)
    , m_store(store)
{
}

VCardContact::~VCardContact() = default;

QVariant VCardContact::customProperty(const QString &key) const
{
    if (key == FileProperty) {
        return m_path;
    }
    return VCardContactMapping::contactProperty(m_text, key);
}

bool VCardContact::setCustomProperty(const QString &key, const QVariant &value)
{
    return m_store && m_store->writeProperty(m_uri, key, value);
}
