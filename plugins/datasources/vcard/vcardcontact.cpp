#include "vcardcontact.h"

#include "vcardcontactmapping.h"
#include "vcardstore.h"

const QString VCardContact::FileProperty = QStringLiteral("vcard-file");

VCardContact::VCardContact(const QString &uri, const QString &path, const VCard &card, VCardStore *store)
    : m_uri(uri)
    , m_path(path)
    , m_card(card)
    , m_store(store)
{
}

VCardContact::~VCardContact() = default;

QVariant VCardContact::customProperty(const QString &key) const
{
    if (key == FileProperty) {
        return m_path;
    }
    if (key == Orvel::AbstractContact::PictureProperty) {
        std::call_once(m_pictureDecoded, [this] {
            m_picture = VCardContactMapping::picture(m_card.photos());
        });
        return m_picture;
    }
    if (key == Orvel::AbstractContact::VCardProperty) {
        std::call_once(m_textConverted, [this] {
            m_textProperty = VCardContactMapping::textProperty(m_card.text());
        });
        return m_textProperty;
    }
    std::call_once(m_propertiesConverted, [this] {
        m_properties = VCardContactMapping::contactPropertiesWithoutPictureOrText(m_card);
    });
    return m_properties.value(key);
}

bool VCardContact::setCustomProperty(const QString &key, const QVariant &value)
{
    return m_store && m_store->writeProperty(m_uri, key, value);
}
