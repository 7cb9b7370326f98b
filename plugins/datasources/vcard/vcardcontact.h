#ifndef VCARDCONTACT_H
#define VCARDCONTACT_H

#include <abstracteditablecontact.h>

#include <QPointer>
#include <QVariantMap>

class VCardStore;

/**
 * One card of a vCard file, as read at one moment. A changed card becomes a new contact
 * object; changing a property writes it back to the file.
 */
class VCardContact : public Orvel::AbstractEditableContact
{
public:
    VCardContact(const QString &uri, const QVariantMap &properties, VCardStore *store);
    ~VCardContact() override;

    QVariant customProperty(const QString &key) const override;
    /** Writes the property into the card's file; the change is announced by the next rescan. */
    bool setCustomProperty(const QString &key, const QVariant &value) override;

private:
    QString const m_uri;
    QVariantMap const m_properties;
    QPointer<VCardStore> const m_store;
};

#endif
