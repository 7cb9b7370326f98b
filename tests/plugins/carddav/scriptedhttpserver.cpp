// SPDX-License-Identifier: LGPL-2.1-or-later
#include "scriptedhttpserver.h"

#include <QTcpSocket>
#include <QTimer>

namespace
{
// Accepts connections on a loopback port, gathers what arrives until a request is whole, records
// it and hands it to the test's handler together with the socket. The handler may answer at once
// or keep the socket for later. The static functions write the answers: a complete one, or one
// that never ends, trickles or stops. Everything runs in the event loop of the thread that owns
// the server, so that loop has to run for a request to be read.
const QByteArray HeaderEnd("\r\n\r\n");
constexpr int ChunkSize = 64 * 1024;
// Announces far more bytes than are sent, so the client keeps waiting for the rest of the body.
const QByteArray MultiStatusStart("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: 1000000\r\n"
                                  "Connection: close\r\n\r\n<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\">");
}

ScriptedHttpServer::ScriptedHttpServer(const Handler &handler, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool ScriptedHttpServer::listen()
{
    // Port 0 lets the system choose a free port, so url() is usable only after this succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl ScriptedHttpServer::url(const QString &host) const
{
    return QUrl(QStringLiteral("http://%1:%2").arg(host).arg(m_server.serverPort()));
}

QVector<ScriptedHttpServer::Request> ScriptedHttpServer::requests() const
{
    return m_requests;
}

// Runs again whenever data arrives. It only peeks, so an incomplete request is simply parsed anew
// from its start the next time.
void ScriptedHttpServer::readRequest(QTcpSocket *socket)
{
    // The request is answered once it is whole; the socket keeps what came so far.
    const QByteArray data = socket->peek(socket->bytesAvailable());
    const int headerEnd = data.indexOf(HeaderEnd);
    if (headerEnd < 0) {
        return;
    }
    Request request;
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0) {
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
    }
    // A missing Content-Length gives 0, a request without a body.
    const int length = request.headers.value("content-length").toInt();
    if (data.size() < headerEnd + HeaderEnd.size() + length) {
        return;
    }
    request.body = data.mid(headerEnd + HeaderEnd.size(), length);
    socket->read(headerEnd + HeaderEnd.size() + length);
    // Anything later on this connection is not read as a second request.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    m_requests.append(request);
    m_handler(request, socket);
}

void ScriptedHttpServer::answer(QTcpSocket *socket, int status, const QByteArray &headers, const QByteArray &body)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n" + headers
                  + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

void ScriptedHttpServer::answerEndlessly(QTcpSocket *socket)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n");
    const QByteArray chunk(ChunkSize, 'x');
    socket->write(chunk);
    // More as soon as the last went out, so that the body grows only as fast as it is read.
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
        if (socket->bytesToWrite() == 0) {
            socket->write(chunk);
        }
    });
}

void ScriptedHttpServer::answerTrickling(QTcpSocket *socket, int interval)
{
    socket->write(MultiStatusStart);
    // A child of the socket, so the trickling stops when the connection is deleted.
    auto *timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
    timer->start(interval);
}

void ScriptedHttpServer::answerThenFallSilent(QTcpSocket *socket)
{
    socket->write(MultiStatusStart);
}
