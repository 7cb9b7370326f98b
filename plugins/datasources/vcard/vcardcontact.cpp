// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardcontact.h"

#include "vcardcontactmapping.h"
#include "vcardsnapshot.h"
#include "vcardstore.h"

VCardContact::VCardContact(const QString &uri, const QString &collection, const QString &fileName, const VCardHeldText &text,
                           VCardStore *store)
    : m_uri(uri)
    , m_collection(collection)
    , m_fileName(fileName)
    , m_text(text)
    , m_store(store)
{
}

VCardContact::~VCardContact() = default;

QString VCardContact::path() const
{
    return m_collection + QLatin1Char('/') + m_fileName;
}

QVariant VCardContact::customProperty(const QString &key) const
{
    if (key == VCardFileProperty) {
        return path();
    }
    if (!m_text.isWhole() && (key == PictureProperty || key == VCardProperty)) {
        const QByteArray whole = m_text.whole(VCardSnapshot::read(path()).data);
        return whole.isEmpty() ? QVariant() : VCardContactMapping::contactProperty(whole, key);
    }
    return VCardContactMapping::contactProperty(m_text.text(), key);
}

bool VCardContact::setCustomProperty(const QString &key, const QVariant &value)
{
    // A copy: finding the card may announce that another program changed it, which
    // replaces this contact and can delete it before the store is done with the URI.
    const QString uri = m_uri;
    return m_store && m_store->writeProperty(uri, key, value);
}
