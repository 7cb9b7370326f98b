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
 * object; changing a property writes it back to the file. The picture and the card's text
 * are converted when first asked for: converting them for every card would dominate reading
 * an address book.
 */
class VCardContact : public Orvel::AbstractEditableContact
{
public:
    /**
     * @p properties without the picture and the card's text, which are converted from
     * @p photos and @p text on request.
     */
    VCardContact(const QString &uri, const QVariantMap &properties, const QVector<VCard::Property> &photos,
                 const QByteArray &text, VCardStore *store);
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
    QByteArray const m_text;
    mutable std::once_flag m_textConverted;
    mutable QVariant m_textProperty;
    QPointer<VCardStore> const m_store;
};

#endif
