// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef RADICALESERVER_H
#define RADICALESERVER_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

/**
 * A real CardDAV server for tests: Radicale on a free loopback port, with one user
 * ("ann", password "secret") in an htpasswd file and its storage in a temporary folder,
 * stopped when destroyed. curl() changes it as a second client would.
 */
class RadicaleServer
{
public:
    enum class Transport { Http, Https };

    RadicaleServer();
    ~RadicaleServer();

    /** Starts the server; false, with error() set, when it does not come up. */
    bool start(Transport transport = Transport::Http);
    void stop();
    QString error() const;

    /** The server's root URL: "http://127.0.0.1:<port>/". */
    QUrl url() const;
    /** The certificate of an https server, to trust in the account. */
    QString certificateFile() const;
    /** The folder that holds the server's collections. */
    QString storageFolder() const;

    /** Sends @p method to @p path with @p body through curl as the user; the HTTP status, 0 when curl failed. */
    int curl(const QByteArray &method, const QString &path, const QByteArray &body = QByteArray(),
             const QByteArray &contentType = QByteArray());
    /** Creates the address book @p path ("/ann/work/"); true when created. */
    bool createAddressBook(const QString &path, const QString &displayName);
    /** Puts the card @p text at @p path; true when stored. */
    bool putCard(const QString &path, const QByteArray &text);

    static const QString User;
    static const QString Password;

private:
    bool makeCertificate();

    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
    Transport m_transport = Transport::Http;
    QString m_error;
};

#endif
