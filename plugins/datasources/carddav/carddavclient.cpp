// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavclient.h"

#include "carddavaccount.h"
#include "carddavbodydecoder.h"
#include "carddavhttpstatus.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace
{
// Runs HTTP requests over QNetworkAccessManager and hands the outcome to a callback. send()
// creates a shared Request that lives through the redirects, start() issues one hop and sets up
// its limits, and finish() either starts the next hop with the same Request or calls done.
// Handlers on the reply decode the body as it arrives. When a limit is passed they store a reason
// on the reply and abort it, and finish() reports that reason.
const QByteArray AcceptEncodingHeader("Accept-Encoding");
const QByteArray AuthorizationHeader("Authorization");
const QByteArray ContentEncodingHeader("Content-Encoding");
const QByteArray ContentTypeHeader("Content-Type");
const QByteArray LocationHeader("Location");
const QByteArray XmlContentType("application/xml; charset=utf-8");
constexpr qint64 ReadPieceSize = 64 * 1024;
/** Set on a reply that the client cut off: why, for the error. */
const char CutOffProperty[] = "cutOff";

bool isRedirect(int status)
{
    using namespace CardDavHttpStatus;
    return status == MovedPermanently || status == Found || status == SeeOther || status == TemporaryRedirect
        || status == PermanentRedirect;
}

/** @p milliseconds as seconds for a message, "60 s". */
QString seconds(int milliseconds)
{
    // Dividing by 1000.0 keeps fractions: 1500 gives "1.5 s".
    return QStringLiteral("%1 s").arg(milliseconds / 1000.0);
}

QString damaged(const QUrl &url)
{
    return QStringLiteral("the compressed answer of \"%1\" is damaged").arg(url.toDisplayString());
}

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}
}

// The state of one send() across its hops. The handlers of a reply hold it by shared pointer, so
// it lives as long as a hop still needs it. The URL, answer and decoder change from hop to hop,
// while the deadline is set once.
struct CardDavClient::Request {
    QByteArray method;
    QUrl url;
    QByteArray body;
    Headers headers;
    Callback done;
    int redirects = 0;
    qint64 received = 0; ///< body bytes of the hops before, decoded
    QDeadlineTimer deadline;
    QByteArray answer; ///< the body of the hop under way, as decoded so far
    std::unique_ptr<CardDavBodyDecoder> decoder; ///< of the hop under way, once its headers are in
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

void CardDavClient::setTimeouts(int idle, int total)
{
    m_idleTimeout = idle;
    m_requestTimeout = total;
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
    // Set here and not per hop: with a limit of 300 s, a first hop of 40 s leaves 260 s for the
    // redirects.
    request->deadline = QDeadlineTimer(m_requestTimeout);
    start(request);
}

void CardDavClient::start(const std::shared_ptr<Request> &request)
{
    // Checked on every hop, since a redirect could lead from an allowed URL to a forbidden one.
    if (!CardDavAccount::isAllowedUrl(request->url)) {
        CardDavResponse response;
        response.url = request->url;
        response.error = QStringLiteral("refused to connect to \"%1\": only https is allowed, or http to this machine")
                             .arg(request->url.toDisplayString());
        // Queued so that done does not run inside send(). With the client as context, the call is
        // dropped if the client is destroyed first.
        QMetaObject::invokeMethod(this, [request, response] { request->done(response); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest networkRequest(request->url);
    // Asked for here, compressed answers are left to the client to inflate, which bounds them as they grow.
    networkRequest.setRawHeader(AcceptEncodingHeader, CardDavBodyDecoder::AcceptedEncodings);
    if (!m_extraCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Added to the default certificates rather than replacing them, so servers trusted by
        // default stay trusted.
        tls.setCaCertificates(tls.caCertificates() + m_extraCertificates);
        networkRequest.setSslConfiguration(tls);
    }
    // Decided anew for each hop: after a redirect to another scheme, host or port the account's
    // credentials are not added.
    if (!m_authorization.isEmpty() && isOrigin(request->url)) {
        networkRequest.setRawHeader(AuthorizationHeader, m_authorization);
    }
    if (!request->body.isEmpty()) {
        networkRequest.setRawHeader(ContentTypeHeader, XmlContentType);
    }
    // Set last, so a header of the caller replaces one of the same name from above.
    for (const auto &header : qAsConst(request->headers)) {
        networkRequest.setRawHeader(header.first, header.second);
    }
    QNetworkReply *reply = m_network->sendCustomRequest(networkRequest, request->method, request->body);
    // The body and the encoding of a redirect must not run into the next hop.
    request->answer.clear();
    request->decoder.reset();
    // The first reason wins. It is stored before abort(), because abort() makes the reply emit
    // finished, and finish() reads the property.
    const auto cutOff = [reply](const QString &reason) {
        if (!reply->property(CutOffProperty).isValid()) {
            reply->setProperty(CutOffProperty, reason);
            reply->abort();
        }
    };
    const QString tooLarge = QStringLiteral("the answer of \"%1\" is larger than %2 MiB")
                                 .arg(request->url.toDisplayString())
                                 .arg(m_maxResponseSize / (1024 * 1024));
    const qint64 limit = m_maxResponseSize;
    // An answer that announces too large a body is refused before any of it is read.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, request, limit, tooLarge, cutOff] {
        // The hops before count too: with 200 MiB received and a limit of 256 MiB, an announced 60
        // MiB is refused. Without a Content-Length the header adds 0, and the limit is left to the
        // readyRead handler.
        if (request->received + reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit) {
            cutOff(tooLarge);
        }
    });
    // Read piece by piece, so that no more than a piece beyond the limit is ever taken in.
    connect(reply, &QNetworkReply::readyRead, reply, [this, reply, request, limit, tooLarge, cutOff] {
        while (reply->bytesAvailable() > 0) {
            if (!decode(reply, request.get(), reply->read(ReadPieceSize))) {
                cutOff(damaged(request->url));
                return;
            }
            // Checked after each piece and on the decoded size, so a small compressed body that
            // inflates hugely is stopped as well.
            if (request->answer.size() > limit) {
                cutOff(tooLarge);
                return;
            }
        }
    });

    // Idle time alone would let a server that trickles a byte now and then hold the request forever.
    auto *idle = new QTimer(reply);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, reply, [request, cutOff, idleTimeout = m_idleTimeout] {
        cutOff(QStringLiteral("\"%1\" sent nothing for %2").arg(request->url.toDisplayString(), seconds(idleTimeout)));
    });
    // Without an argument, start() begins the interval set below afresh, so each sign of progress
    // buys a full idle period.
    const auto active = [idle] { idle->start(); };
    connect(reply, &QNetworkReply::metaDataChanged, idle, active);
    connect(reply, &QNetworkReply::readyRead, idle, active);
    connect(reply, &QNetworkReply::uploadProgress, idle, active);
    idle->start(m_idleTimeout);
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [request, cutOff, requestTimeout = m_requestTimeout] {
        cutOff(QStringLiteral("\"%1\" did not answer in full within %2")
                   .arg(request->url.toDisplayString(), seconds(requestTimeout)));
    });
    deadline->start(int(qMax<qint64>(0, request->deadline.remainingTime())));
    connect(reply, &QNetworkReply::finished, this, [this, reply, request] { finish(reply, request); });
}

void CardDavClient::finish(QNetworkReply *reply, const std::shared_ptr<Request> &request)
{
    // Deferred, because this runs on a signal of the reply itself, whose properties and headers
    // are still read below.
    reply->deleteLater();
    CardDavResponse response;
    response.url = request->url;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant cutOff = reply->property(CutOffProperty);
    // A transfer that broke off brought no whole answer, whatever status its headers gave.
    const bool broken = reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied;
    // Qt's error codes below ContentAccessDenied are network and proxy failures; that of a 404
    // lies above, so it stays an ordinary answer with its status. The stored reason goes first,
    // since after abort() Qt's own text tells no more than that the operation was canceled.
    if (cutOff.isValid() || broken) {
        response.status = CardDavHttpStatus::NoAnswer;
        response.received = request->received + request->answer.size();
        response.error = cutOff.isValid()
            ? cutOff.toString()
            : QStringLiteral("\"%1\": %2").arg(request->url.toDisplayString(), reply->errorString());
        request->done(response);
        return;
    }
    // Every byte was read as it came; a compressed body must have come to its end.
    if (request->decoder && !request->decoder->isComplete()) {
        response.status = CardDavHttpStatus::NoAnswer;
        response.error = damaged(request->url);
        request->done(response);
        return;
    }
    response.body = request->answer;
    request->answer.clear();
    // Added before a redirect is followed, so that the next hop starts from the total so far.
    request->received += response.body.size();
    m_bytesReceived += response.body.size();
    response.received = request->received;
    if (isRedirect(response.status)) {
        // Location may be relative, so it is resolved against the URL of this hop, not the first
        // one.
        const QUrl target = request->url.resolved(QUrl::fromEncoded(reply->rawHeader(LocationHeader)));
        // With MaxRedirects at 5, the fifth redirect is still followed, as the count is then 4; a
        // sixth ends as an error.
        if (request->redirects < MaxRedirects && target.isValid()) {
            ++request->redirects;
            request->url = target;
            start(request);
            return;
        }
        response.error = QStringLiteral("too many redirects from \"%1\"").arg(request->url.toDisplayString());
        response.status = CardDavHttpStatus::NoAnswer;
        request->done(response);
        return;
    }
    if (response.status == CardDavHttpStatus::NoAnswer) {
        response.error = QStringLiteral("\"%1\": %2").arg(request->url.toDisplayString(), reply->errorString());
    }
    response.etag = reply->rawHeader("ETag");
    request->done(response);
}

bool CardDavClient::decode(QNetworkReply *reply, Request *request, const QByteArray &data) const
{
    // Created with the first piece of a hop, when its Content-Encoding header is known. An empty
    // body therefore leaves no decoder, which finish() allows for.
    if (!request->decoder) {
        request->decoder = std::make_unique<CardDavBodyDecoder>(reply->rawHeader(ContentEncodingHeader));
    }
    return request->decoder->decode(data, &request->answer, m_maxResponseSize);
}

bool CardDavClient::isOrigin(const QUrl &url) const
{
    // Scheme, host and port must all match, since start() adds the password wherever this returns
    // true. Both ports pass through defaultPort(), so an https origin without a port matches a URL
    // that spells out 443.
    return url.scheme().compare(m_origin.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(m_origin.host(), Qt::CaseInsensitive) == 0 && defaultPort(url) == defaultPort(m_origin);
}
