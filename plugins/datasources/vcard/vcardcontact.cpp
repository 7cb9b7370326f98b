#include "vcardcontact.h"

#include "vcardstore.h"

VCardContact::VCardContact(const QString &uri, const QVariantMap &properties, const QVector<VCard::Property> &photos,
                           VCardStore *store)
    : m_uri(uri)
    , m_properties(properties)
    , m_photos(photos)
    , m_store(store)
{
}

VCardContact::~VCardContact() = default;

QVariant VCardContact::customProperty(const QString &key) const
{
    if (key == Orvel::AbstractContact::PictureProperty) {
        std::call_once(m_pictureDecoded, [this] {
            m_picture = VCard::picture(m_photos);
        });
        return m_picture;
    }
    return m_properties.value(key);
}

bool VCardContact::setCustomProperty(const QString &key, const QVariant &value)
{
    return m_store && m_store->writeProperty(m_uri, key, value);
}
