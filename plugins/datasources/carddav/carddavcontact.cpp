#include "carddavcontact.h"

#include "carddavaddressbook.h"
#include "vcardcontactmapping.h"

#include <QUrl>

const QString CardDavContact::Scheme = QStringLiteral("carddav");

CardDavContact::CardDavContact(const QString &uri, const VCard &card, CardDavAddressBook *book)
    : m_uri(uri)
    , m_card(card)
    , m_book(book)
{
}

CardDavContact::~CardDavContact() = default;

QVariant CardDavContact::customProperty(const QString &key) const
{
    std::call_once(m_converted, [this] { m_properties = VCardContactMapping::contactProperties(m_card); });
    return m_properties.value(key);
}

bool CardDavContact::setCustomProperty(const QString &key, const QVariant &value)
{
    // A copy: should the book announce a change of this card while it writes, the
    // replaced contact may be deleted before the book is done with the URI.
    const QString uri = m_uri;
    return m_book && m_book->writeProperty(uri, key, value);
}

QString CardDavContact::uriFor(const QString &account, const QUrl &url)
{
    return Scheme + QStringLiteral("://") + QString::fromLatin1(QUrl::toPercentEncoding(account))
        + url.path(QUrl::FullyEncoded);
}
