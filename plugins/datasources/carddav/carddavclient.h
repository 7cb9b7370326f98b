// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVCLIENT_H
#define CARDDAVCLIENT_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

/** What one request brought back. */
struct CardDavResponse {
    int status = 0;     ///< the HTTP status; 0 when none came (see error)
    QUrl url;           ///< the URL that answered, after redirects
    QByteArray body;
    QByteArray etag;    ///< the ETag header, as sent
    QString error;      ///< why the request failed, for a message; empty on any HTTP status
    qint64 received = 0; ///< body bytes received and decoded, for all hops; of a cut-off answer, as far as it was read

    /** Whether the status is 2xx. */
    bool isSuccess() const { return status >= 200 && status < 300; }
};

/**
 * Sends WebDAV requests of one account, without blocking.
 *
 * TLS certificates are always verified (extra trusted ones can be given), plain http is
 * refused for any host but this machine, redirects are followed up to a few hops with the
 * credentials sent only to the account's own scheme, host and port, and a response larger
 * than MaxResponseSize (or the size set), counted as it is decompressed, is cut off as an
 * error. A request fails when the server sends nothing for IdleTimeout, and when it has not
 * ended within RequestTimeout in all, redirects included, however steadily bytes trickle in.
 */
class CardDavClient : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using Callback = std::function<void(const CardDavResponse &)>;

    /** Requests of the account at @p origin, with its @p user and @p password. */
    CardDavClient(const QUrl &origin, const QString &user, const QString &password,
                  const QList<QSslCertificate> &extraCertificates, QObject *parent = nullptr);
    ~CardDavClient() override;

    /** Sends @p method to @p url; @p done is called once, on the event loop, unless the client is destroyed first. */
    void send(const QByteArray &method, const QUrl &url, const QByteArray &body, const Headers &headers,
              const Callback &done);

    /** The bytes of every answer body received so far. */
    qint64 bytesReceived() const;

    /** Cuts off answers larger than @p bytes, MaxResponseSize unless set. */
    void setMaxResponseSize(qint64 bytes);
    /** Fails requests of later send()s after @p idle ms without a byte and after @p total ms in all. */
    void setTimeouts(int idle, int total);

    static constexpr qint64 MaxResponseSize = 256 * 1024 * 1024;
    static constexpr int MaxRedirects = 5;
    static constexpr int IdleTimeout = 60 * 1000;
    static constexpr int RequestTimeout = 5 * 60 * 1000;

private:
    struct Request;
    void start(const std::shared_ptr<Request> &request);
    void finish(QNetworkReply *reply, const std::shared_ptr<Request> &request);
    /** Decodes @p data of @p reply into the answer of @p request; false when it is damaged. */
    bool decode(QNetworkReply *reply, Request *request, const QByteArray &data) const;
    bool isOrigin(const QUrl &url) const;

    QNetworkAccessManager *const m_network;
    QUrl const m_origin;
    QByteArray const m_authorization;
    QList<QSslCertificate> const m_extraCertificates;
    qint64 m_maxResponseSize = MaxResponseSize;
    int m_idleTimeout = IdleTimeout;
    int m_requestTimeout = RequestTimeout;
    qint64 m_bytesReceived = 0;
};

#endif
