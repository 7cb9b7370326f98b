// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcontact.h"

#include "carddavaddressbook.h"
#include "carddavlogging.h"
#include "vcardcontactmapping.h"

#include <QUrl>

namespace
{
const QStringList WebSchemes = {QStringLiteral("http"), QStringLiteral("https")};

/**
 * Drops a picture that a server's card names by a URL other than http(s): a file: URL or
 * the like names something on this machine, which no server may make us read. Web URLs
 * stay URLs, for the application to fetch or not.
 */
void dropLocalPicture(QVariantMap *properties, const QString &uri)
{
    const auto picture = properties->find(Orvel::AbstractContact::PictureProperty);
    if (picture == properties->end() || picture->userType() != QMetaType::QUrl || WebSchemes.contains(picture->toUrl().scheme())) {
        return;
    }
    qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
        << QStringLiteral("The picture \"%1\" of \"%2\" is ignored: a card from a server may name a picture by an http(s) URL only")
               .arg(picture->toUrl().toDisplayString(), uri);
    properties->erase(picture);
}
}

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
    std::call_once(m_converted, [this] {
        m_properties = VCardContactMapping::contactProperties(m_card);
        dropLocalPicture(&m_properties, m_uri);
    });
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
    // Encoding turns a slash in the account name into %2F, keeping it apart from the path.
    return Scheme + QStringLiteral("://") + QString::fromLatin1(QUrl::toPercentEncoding(account))
        + url.path(QUrl::FullyEncoded);
}
