#ifndef VCARDCONTACT_H
#define VCARDCONTACT_H

#include "format/vcard.h"

#include <abstracteditablecontact.h>

#include <QPointer>
#include <QVariantMap>
#include <QVector>

#include <mutex>

class VCardStore;

/**
 * One card of a vCard file, as read at one moment. A changed card becomes a new contact
 * object; changing a property writes it back to the file. The picture is decoded when it
 * is first asked for: decoding every photo of an address book would dominate reading it.
 */
class VCardContact : public Orvel::AbstractEditableContact
{
public:
    /** @p properties without the picture, which is decoded from @p photos on request. */
    VCardContact(const QString &uri, const QVariantMap &properties, const QVector<VCard::Property> &photos,
                 VCardStore *store);
    ~VCardContact() override;

    QVariant customProperty(const QString &key) const override;
    /** Writes the property into the card's file; the change is announced by the next rescan. */
    bool setCustomProperty(const QString &key, const QVariant &value) override;

private:
    QString const m_uri;
    QVariantMap const m_properties;
    QVector<VCard::Property> const m_photos;
    mutable std::once_flag m_pictureDecoded;
    mutable QVariant m_picture;
    QPointer<VCardStore> const m_store;
};

#endif
