// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef SCRIPTEDHTTPSERVER_H
#define SCRIPTEDHTTPSERVER_H

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QUrl>
#include <QVector>

#include <functional>

class QTcpSocket;

/**
 * A tiny HTTP server on a free loopback port that answers as a test scripts it: a
 * misbehaving server. It records every request; one request per connection.
 */
class ScriptedHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; ///< by lower-case name
        QByteArray body;
    };
    /** Writes the answer to @p request on @p socket. */
    using Handler = std::function<void(const Request &request, QTcpSocket *socket)>;

    explicit ScriptedHttpServer(const Handler &handler, QObject *parent = nullptr);

    bool listen();
    /** "http://<host>:<port>", with @p host one name of this machine. */
    QUrl url(const QString &host = QStringLiteral("127.0.0.1")) const;
    QVector<Request> requests() const;

    /** Writes a whole answer with @p status, @p headers and @p body, then closes the connection. */
    static void answer(QTcpSocket *socket, int status, const QByteArray &headers, const QByteArray &body);
    /** Writes a 200 whose body never ends, for as long as the client reads it. */
    static void answerEndlessly(QTcpSocket *socket);
    /** Writes the headers and the start of a 207, then one byte more every @p interval ms, never ending. */
    static void answerTrickling(QTcpSocket *socket, int interval);
    /** Writes the headers and the start of a 207, then nothing more. */
    static void answerThenFallSilent(QTcpSocket *socket);

private:
    void readRequest(QTcpSocket *socket);

    QTcpServer m_server;
    Handler const m_handler;
    QVector<Request> m_requests;
};

#endif
