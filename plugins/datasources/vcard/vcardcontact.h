#ifndef VCARDCONTACT_H
#define VCARDCONTACT_H

#include "format/vcard.h"

#include <LumoPeopleBackend/abstracteditablecontact.h>

#include <QPointer>
#include <QVariantMap>

#include <mutex>

class VCardStore;

/**
 * One card of a vCard file, as read at one moment. A changed card becomes a new contact
 * object; changing a property writes it back to the file. Its properties are converted from
 * the parsed card when first asked for, the costly picture and card text each on its own:
 * converting them for every card would dominate reading an address book.
 */
class VCardContact : public Orvel::AbstractEditableContact
{
public:
    /** The card @p card of the file @p path, named @p uri. */
    VCardContact(const QString &uri, const QString &path, const VCard &card, VCardStore *store);
    ~VCardContact() override;

    QVariant customProperty(const QString &key) const override;
    /** Writes the property into the card's file; the changed contact is announced as soon as it is written. */
    bool setCustomProperty(const QString &key, const QVariant &value) override;

    /** "vcard-file": the canonical absolute path of the file that holds the card. */
    static const QString FileProperty;

private:
    QString const m_uri;
    QString const m_path;
    VCard const m_card;
    mutable std::once_flag m_propertiesConverted;
    mutable QVariantMap m_properties;
    mutable std::once_flag m_pictureDecoded;
    mutable QVariant m_picture;
    mutable std::once_flag m_textConverted;
    mutable QVariant m_textProperty;
    QPointer<VCardStore> const m_store;
};

#endif
