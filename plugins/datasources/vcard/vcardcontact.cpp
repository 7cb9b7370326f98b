#include "vcardcontact.h"

#include "vcardstore.h"

VCardContact::VCardContact(const QString &uri, const QVariantMap &properties, const QVector<VCard::Property> &photos,
                           const QByteArray &text, VCardStore *store)
    : m_uri(uri)
    , m_properties(properties)
    , m_photos(photos)
    , m_text(text)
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
    if (key == Orvel::AbstractContact::VCardProperty) {
        std::call_once(m_textConverted, [this] {
            m_textProperty = VCard::textProperty(m_text);
        });
        return m_textProperty;
    }
    return m_properties.value(key);
}

bool VCardContact::setCustomProperty(const QString &key, const QVariant &value)
{
    return m_store && m_store->writeProperty(m_uri, key, value);
}
