// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavdiscovery.h"

#include "carddavclient.h"
#include "carddavhttpstatus.h"
#include "carddavxml.h"

#include <algorithm>

namespace
{
const QByteArray Propfind("PROPFIND");
const QByteArray DepthHeader("Depth");
const QLatin1String WellKnownPath("/.well-known/carddav");
const QLatin1String ParentSegment("..");

CardDavClient::Headers depth(const char *value)
{
    return {{DepthHeader, QByteArray(value)}};
}
}

CardDavDiscovery::CardDavDiscovery(CardDavClient *client, const QUrl &url, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_url(url)
{
}

CardDavDiscovery::~CardDavDiscovery() = default;

void CardDavDiscovery::start()
{
    const bool bare = m_url.path().isEmpty() || m_url.path() == QLatin1String("/");
    if (bare) {
        QUrl wellKnown = m_url;
        wellKnown.setPath(WellKnownPath);
        examine(wellKnown, true);
    } else {
        examine(m_url, false);
    }
}

// The slash added to the collection keeps siblings apart: for /books/a the base is /books/a/,
// which /books/ab/x does not start with. The collection itself is not inside, as the path must be
// longer than the base.
bool CardDavDiscovery::isInside(const QUrl &url, const QUrl &collection)
{
    if (url.scheme().compare(collection.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(collection.host(), Qt::CaseInsensitive) != 0 || url.port() != collection.port()) {
        return false;
    }
    // Decoded before the check, so that a parent segment written as %2E%2E is found too.
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.split(QLatin1Char('/')).contains(ParentSegment)) {
        return false;
    }
    const QString base = asCollection(collection).path(QUrl::FullyDecoded);
    return path.size() > base.size() && path.startsWith(base);
}

QUrl CardDavDiscovery::asCollection(const QUrl &url)
{
    QUrl result = url;
    if (!result.path().endsWith(QLatin1Char('/'))) {
        result.setPath(result.path() + QLatin1Char('/'));
    }
    return result;
}

// Depth 0 asks about the resource itself, without its members. The flag goes along to examined(),
// which may fall back to the given URL only after a well-known attempt.
void CardDavDiscovery::examine(const QUrl &url, bool wellKnown)
{
    m_client->send(Propfind, url, CardDavXml::discoveryPropfind(), depth("0"),
                   [this, wellKnown](const CardDavResponse &response) { examined(response, wellKnown); });
}

void CardDavDiscovery::examined(const CardDavResponse &response, bool wellKnown)
{
    const CardDavXml::MultiStatus answer = CardDavXml::parse(response.body);
    if (response.status != CardDavHttpStatus::MultiStatus || !answer.valid || answer.resources.isEmpty()) {
        // A server without the well-known name may still answer at its root.
        if (wellKnown && response.status != CardDavHttpStatus::Unauthorized && response.status != CardDavHttpStatus::NoAnswer) {
            examine(m_url, false);
            return;
        }
        fail(response);
        return;
    }
    const CardDavXml::Resource &resource = answer.resources.constFirst();
    if (resource.addressBook) {
        Q_EMIT finished({{asCollection(response.url), resource.displayName}}, QString());
    } else if (!resource.homeSet.isEmpty()) {
        listHome(response.url.resolved(QUrl(resource.homeSet)));
    } else if (!resource.principal.isEmpty()) {
        findHome(response.url.resolved(QUrl(resource.principal)));
    } else {
        listHome(response.url);
    }
}

void CardDavDiscovery::findHome(const QUrl &principal)
{
    m_client->send(Propfind, principal, CardDavXml::discoveryPropfind(), depth("0"),
                   [this](const CardDavResponse &response) {
                       const CardDavXml::MultiStatus answer = CardDavXml::parse(response.body);
                       if (response.status != CardDavHttpStatus::MultiStatus || answer.resources.isEmpty()) {
                           fail(response);
                           return;
                       }
                       const QString home = answer.resources.constFirst().homeSet;
                       listHome(home.isEmpty() ? response.url : response.url.resolved(QUrl(home)));
                   });
}

// Depth 1 brings the home and its direct members, so address books nested deeper are not found.
void CardDavDiscovery::listHome(const QUrl &home)
{
    m_client->send(Propfind, asCollection(home), CardDavXml::discoveryPropfind(), depth("1"),
                   [this](const CardDavResponse &response) { listed(response); });
}

void CardDavDiscovery::listed(const CardDavResponse &response)
{
    const CardDavXml::MultiStatus answer = CardDavXml::parse(response.body);
    if (response.status != CardDavHttpStatus::MultiStatus || !answer.valid) {
        fail(response);
        return;
    }
    const QUrl home = asCollection(response.url);
    QVector<AddressBook> books;
    for (const CardDavXml::Resource &resource : answer.resources) {
        const QUrl url = asCollection(home.resolved(QUrl(resource.href)));
        if (!resource.addressBook) {
            continue;
        }
        // The home itself may be an address book too.
        if (url == home || isInside(url, home)) {
            books.append({url, resource.displayName});
        }
    }
    std::sort(books.begin(), books.end(), [](const AddressBook &a, const AddressBook &b) { return a.url < b.url; });
    Q_EMIT finished(books, QString());
}

void CardDavDiscovery::fail(const CardDavResponse &response)
{
    QString error = response.error;
    const CardDavXml::MultiStatus answer = CardDavXml::parse(response.body);
    if (error.isEmpty() && response.status == CardDavHttpStatus::MultiStatus && !answer.valid) {
        error = CardDavXml::unreadable(response.url, answer);
    } else if (error.isEmpty()) {
        error = response.status == CardDavHttpStatus::Unauthorized
            ? QStringLiteral("the server refused the user name or password (HTTP 401) at \"%1\"")
                  .arg(response.url.toDisplayString())
            : QStringLiteral("no address books found at \"%1\" (HTTP %2)")
                  .arg(response.url.toDisplayString())
                  .arg(response.status);
    }
    Q_EMIT finished({}, error);
}
