// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVDISCOVERY_H
#define CARDDAVDISCOVERY_H

#include <QObject>
#include <QUrl>
#include <QVector>

class CardDavClient;
struct CardDavResponse;

/**
 * Finds the address books of an account: from a server's bare URL through
 * /.well-known/carddav, the user's principal and its address book home; or a URL that names
 * one address book, or a home, directly.
 */
class CardDavDiscovery : public QObject
{
    Q_OBJECT
public:
    struct AddressBook {
        QUrl url; ///< its path ends with a slash
        QString displayName;
    };

    CardDavDiscovery(CardDavClient *client, const QUrl &url, QObject *parent = nullptr);
    ~CardDavDiscovery() override;

    /** Starts; finished() follows, once. */
    void start();

    /** Whether @p url lies strictly inside the collection @p collection: same server, below its path, no "..". */
    static bool isInside(const QUrl &url, const QUrl &collection);
    /** @p url with a path that ends with a slash. */
    static QUrl asCollection(const QUrl &url);

Q_SIGNALS:
    /** The address books found, sorted by URL; @p error is empty on success. */
    void finished(const QVector<CardDavDiscovery::AddressBook> &addressBooks, const QString &error);

private:
    void examine(const QUrl &url, bool wellKnown);
    void examined(const CardDavResponse &response, bool wellKnown);
    void findHome(const QUrl &principal);
    void listHome(const QUrl &home);
    void listed(const CardDavResponse &response);
    void fail(const CardDavResponse &response);

    CardDavClient *const m_client;
    QUrl const m_url;
};

#endif
