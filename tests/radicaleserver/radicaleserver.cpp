// SPDX-License-Identifier: LGPL-2.1-or-later
#include "radicaleserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

// Runs a Radicale process for tests and changes its data through the curl program. start() picks a
// port, writes the configuration and the user file, launches the process and polls until a TCP
// connection succeeds. url() and the requests built on it use the port and transport stored there,
// so start() has to come first. A step of start() that fails leaves its reason in m_error. The
// openssl and curl programs run as short child processes, while the server stays in m_process
// until stop().
const QString RadicaleServer::User = QStringLiteral("ann");
const QString RadicaleServer::Password = QStringLiteral("secret");

namespace
{
// In milliseconds, as QDeadlineTimer takes it.
constexpr int StartTimeout = 20 * 1000;

// WriteOnly truncates, so old content is replaced. The file is closed on return, before another
// process is pointed at it.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Listening on port 0 lets the system choose a free port, whose number is then read back. The
// listener closes on return, which frees the port for the server to bind. 0 means that listening
// failed.
quint16 freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}
}

RadicaleServer::RadicaleServer() = default;

RadicaleServer::~RadicaleServer()
{
    stop();
}

bool RadicaleServer::start(Transport transport)
{
    m_transport = transport;
    m_port = freePort();
    if (!m_folder.isValid() || m_port == 0) {
        m_error = QStringLiteral("no temporary folder or free port");
        return false;
    }
    // The configuration names the certificate and key files, so they are made before the server
    // starts. makeCertificate() sets the error itself.
    if (transport == Transport::Https && !makeCertificate()) {
        return false;
    }
    const QString folder = m_folder.path();
    QByteArray config = "[server]\nhosts = 127.0.0.1:" + QByteArray::number(m_port) + "\n";
    if (transport == Transport::Https) {
        config += "ssl = True\ncertificate = " + (folder + QStringLiteral("/cert.pem")).toUtf8() + "\nkey = "
            + (folder + QStringLiteral("/key.pem")).toUtf8() + "\n";
    }
    // The plain encryption matches the user file written below, one line of name, colon and
    // password. With owner_only rights a user reaches just the collections under the user's own
    // name, hence paths that begin with "/ann/".
    config += "[auth]\ntype = htpasswd\nhtpasswd_filename = " + (folder + QStringLiteral("/users")).toUtf8()
        + "\nhtpasswd_encryption = plain\n[storage]\nfilesystem_folder = " + storageFolder().toUtf8()
        + "\n[rights]\ntype = owner_only\n[web]\ntype = none\n[logging]\nlevel = error\n";
    if (!writeFile(folder + QStringLiteral("/config"), config)
        || !writeFile(folder + QStringLiteral("/users"), (User + QLatin1Char(':') + Password + QLatin1Char('\n')).toUtf8())) {
        m_error = QStringLiteral("cannot write the server's configuration");
        return false;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral("radicale"), {QStringLiteral("-C"), folder + QStringLiteral("/config")});
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("radicale cannot be started: %1").arg(m_process.errorString());
        return false;
    }
    // Up once it accepts connections.
    const QDeadlineTimer deadline(StartTimeout);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        // Each attempt gets a new socket, which closes when it goes out of scope.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(500)) {
            return true;
        }
        // A refused loopback connection fails at once, so the pause keeps the loop from spinning.
        QThread::msleep(50);
    }
    m_error = QStringLiteral("radicale did not come up on port %1").arg(m_port);
    stop();
    return false;
}

// Asks the process to end and kills it after five seconds without effect. Does nothing when no
// process runs, so the destructor may call it after a failed start() or none. The waits let the
// process end before the temporary folder is removed.
void RadicaleServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

QString RadicaleServer::error() const
{
    return m_error;
}

QUrl RadicaleServer::url() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                    .arg(m_transport == Transport::Https ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_port));
}

QString RadicaleServer::certificateFile() const
{
    return m_folder.filePath(QStringLiteral("cert.pem"));
}

QString RadicaleServer::storageFolder() const
{
    return m_folder.filePath(QStringLiteral("storage"));
}

// Blocks for up to 30 seconds. The response body is discarded and -w prints the status code alone,
// so the whole output parses as a number, for example "201".
int RadicaleServer::curl(const QByteArray &method, const QString &path, const QByteArray &body,
                         const QByteArray &contentType)
{
    const QString bodyFile = m_folder.filePath(QStringLiteral("body"));
    // The body travels through a file, which keeps its bytes intact and off the command line. Each
    // call overwrites the same file.
    writeFile(bodyFile, body);
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                          QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-u"),
                          User + QLatin1Char(':') + Password, QStringLiteral("-X"), QString::fromLatin1(method)};
    if (m_transport == Transport::Https) {
        // The certificate is self-signed, so curl accepts it only when told to trust it.
        arguments << QStringLiteral("--cacert") << certificateFile();
    }
    if (!body.isEmpty()) {
        arguments << QStringLiteral("--data-binary") << QLatin1Char('@') + bodyFile;
    }
    if (!contentType.isEmpty()) {
        arguments << QStringLiteral("-H") << QStringLiteral("Content-Type: ") + QString::fromLatin1(contentType);
    }
    arguments << url().resolved(QUrl(path)).toString();
    QProcess process;
    process.start(QStringLiteral("curl"), arguments);
    // Without -f curl exits with 0 for error statuses too, so a 404 is returned as 404.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return 0;
    }
    return process.readAllStandardOutput().toInt();
}

// Creates the collection and sets its type and name in one request. Only 201 counts, so a path
// that is already taken gives false.
bool RadicaleServer::createAddressBook(const QString &path, const QString &displayName)
{
    const QByteArray body = "<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                            "<set><prop><resourcetype><collection/><C:addressbook/></resourcetype><displayname>"
        + displayName.toUtf8() + "</displayname></prop></set></mkcol>";
    return curl("MKCOL", path, body, "application/xml") == 201;
}

bool RadicaleServer::putCard(const QString &path, const QByteArray &text)
{
    const int status = curl("PUT", path, text, "text/vcard");
    // HTTP answers 201 for a new resource and 204 for an overwritten one.
    return status == 201 || status == 204;
}

// -nodes leaves the key without a passphrase, so the server can load it unattended. The IP address
// is also given as subject alternative name, where clients look when they connect to a numeric
// host as url() does.
bool RadicaleServer::makeCertificate()
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), m_folder.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   certificateFile()});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl made no certificate");
        return false;
    }
    return true;
}
