/*
 * Each request lives in one shared Request that passes from send() to start() to finish() and, on
 * a redirect, back to start() with its new URL, until finish() hands a CardDavResponse to the
 * callback. The URL check, the TLS settings and the decision on the credentials sit in start(), so
 * they are made anew for every hop. Body sizes are summed per request, for the size limit, and per
 * client, for bytesReceived().
 */
#include "carddavclient.h"

#include "carddavaccount.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <memory>

namespace
{
const QByteArray AuthorizationHeader("Authorization");
const QByteArray ContentTypeHeader("Content-Type");
const QByteArray LocationHeader("Location");
const QByteArray XmlContentType("application/xml; charset=utf-8");
// In milliseconds. Qt restarts this timeout whenever bytes move, so it ends a stalled transfer,
// not a long one.
constexpr int TransferTimeout = 60 * 1000;

// Other 3xx codes, such as 304, are not followed and reach the callback as they are.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The explicit port, or else the scheme's default, so that an https URL without a port and one
// with :443 both give 443.
int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}
}

// The state that outlives a single hop; the reply's handlers share its ownership until the request
// ends.
struct CardDavClient::Request {
    QByteArray method;
    QUrl url;
    QByteArray body;
    Headers headers;
    Callback done;
    int redirects = 0;
    // Body bytes of the hops already finished; the hop under way is not in it yet.
    qint64 received = 0;
};

CardDavClient::CardDavClient(const QUrl &origin, const QString &user, const QString &password,
                             const QList<QSslCertificate> &extraCertificates, QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_origin(origin)
    , m_authorization(user.isEmpty() ? QByteArray()
                                     : "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64())
    , m_extraCertificates(extraCertificates)
{
    // Redirects are followed here, to decide on the credentials of each hop.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CardDavClient::~CardDavClient() = default;

qint64 CardDavClient::bytesReceived() const
{
    return m_bytesReceived;
}

void CardDavClient::setMaxResponseSize(qint64 bytes)
{
    m_maxResponseSize = bytes;
}

void CardDavClient::send(const QByteArray &method, const QUrl &url, const QByteArray &body, const Headers &headers,
                         const Callback &done)
{
    auto request = std::make_shared<Request>();
    request->method = method;
    request->url = url;
    request->body = body;
    request->headers = headers;
    request->done = done;
    start(request);
}

void CardDavClient::start(const std::shared_ptr<Request> &request)
{
    if (!CardDavAccount::isAllowedUrl(request->url)) {
        CardDavResponse response;
        response.url = request->url;
        response.error = QStringLiteral("refused to connect to \"%1\": only https is allowed, or http to this machine")
                             .arg(request->url.toDisplayString());
        // Queued, so that the callback never runs inside send(), and is dropped if the client is
        // destroyed first.
        QMetaObject::invokeMethod(this, [request, response] { request->done(response); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest networkRequest(request->url);
    networkRequest.setTransferTimeout(TransferTimeout);
    if (!m_extraCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The extra certificates are appended, as setting them alone would replace the default
        // ones and break ordinary servers.
        tls.setCaCertificates(tls.caCertificates() + m_extraCertificates);
        networkRequest.setSslConfiguration(tls);
    }
    if (!m_authorization.isEmpty() && isOrigin(request->url)) {
        networkRequest.setRawHeader(AuthorizationHeader, m_authorization);
    }
    if (!request->body.isEmpty()) {
        networkRequest.setRawHeader(ContentTypeHeader, XmlContentType);
    }
    // Set last, so a header given by the caller replaces one of the same name set above.
    for (const auto &header : qAsConst(request->headers)) {
        networkRequest.setRawHeader(header.first, header.second);
    }
    QNetworkReply *reply = m_network->sendCustomRequest(networkRequest, request->method, request->body);
    const qint64 limit = m_maxResponseSize;
    // The limit covers all hops together: with a limit of 256 MiB and 1 MiB already received, a
    // body above 255 MiB is cut off. The property must be set before abort(), which makes the
    // reply emit finished() and so brings finish() to read it.
    const auto cutOffBeyond = [reply, request, limit](qint64 size) {
        if (request->received + size > limit) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    };
    // An answer that announces too large a body is refused before any of it is read.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cutOffBeyond] {
        cutOffBeyond(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    // The total is -1 while the size is unknown; the bytes received so far then decide.
    connect(reply, &QNetworkReply::downloadProgress, reply, [cutOffBeyond](qint64 received, qint64 total) {
        cutOffBeyond(qMax(received, total));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, request] { finish(reply, request); });
}

void CardDavClient::finish(QNetworkReply *reply, const std::shared_ptr<Request> &request)
{
    reply->deleteLater();
    CardDavResponse response;
    response.url = request->url;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->property("tooLarge").toBool()) {
        // The headers may already have brought a 200, which would make isSuccess() true for a body
        // that was thrown away.
        response.status = 0;
        response.error = QStringLiteral("the answer of \"%1\" is larger than %2 MiB")
                             .arg(request->url.toDisplayString())
                             .arg(m_maxResponseSize / (1024 * 1024));
        request->done(response);
        return;
    }
    response.body = reply->readAll();
    request->received += response.body.size();
    m_bytesReceived += response.body.size();
    response.received = request->received;
    if (isRedirect(response.status)) {
        // Location may be relative, so it is resolved against the URL of this hop.
        const QUrl target = request->url.resolved(QUrl::fromEncoded(reply->rawHeader(LocationHeader)));
        if (request->redirects < MaxRedirects && target.isValid()) {
            // Method, body and headers are sent again unchanged, so a PROPFIND stays one. With
            // MaxRedirects at 5, a request makes at most six hops.
            ++request->redirects;
            request->url = target;
            start(request);
            return;
        }
        response.error = QStringLiteral("too many redirects from \"%1\"").arg(request->url.toDisplayString());
        response.status = 0;
        request->done(response);
        return;
    }
    // Only a missing HTTP answer counts as an error here; a 404, say, goes to the callback with an
    // empty error.
    if (response.status == 0) {
        response.error = QStringLiteral("\"%1\": %2").arg(request->url.toDisplayString(), reply->errorString());
    }
    response.etag = reply->rawHeader("ETag");
    request->done(response);
}

bool CardDavClient::isOrigin(const QUrl &url) const
{
    return url.scheme().compare(m_origin.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(m_origin.host(), Qt::CaseInsensitive) == 0 && defaultPort(url) == defaultPort(m_origin);
}
