// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVCONTACT_H
#define CARDDAVCONTACT_H

#include "vcard.h"

#include <LumoPeopleBackend/abstracteditablecontact.h>

#include <QPointer>
#include <QVariantMap>

#include <mutex>

class CardDavAddressBook;

/**
 * One card of an address book, as last synchronised. A changed card becomes a new contact
 * object; changing a property sends the changed card to the server. Its properties are
 * converted from the card when first asked for.
 */
class CardDavContact : public Orvel::AbstractEditableContact
{
public:
    CardDavContact(const QString &uri, const VCard &card, CardDavAddressBook *book);
    ~CardDavContact() override;

    QVariant customProperty(const QString &key) const override;
    /** Sends the card with the property changed; the change is announced once the server took it. */
    bool setCustomProperty(const QString &key, const QVariant &value) override;

    /** "carddav", the scheme of every URI and the source's identifier. */
    static const QString Scheme;
    /** "carddav://" + @p account + the path of the card's @p url, which holds its address book's. */
    static QString uriFor(const QString &account, const QUrl &url);

private:
    QString const m_uri;
    VCard const m_card;
    mutable std::once_flag m_converted;
    mutable QVariantMap m_properties;
    QPointer<CardDavAddressBook> const m_book;
};

#endif
