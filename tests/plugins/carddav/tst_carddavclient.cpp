// SPDX-License-Identifier: LGPL-2.1-or-later
// The CardDAV source against servers that misbehave: redirects elsewhere, endless, compressed
// or stalling answers, changes that never end, cards with forbidden characters or
// cards outside their address book.
#include "carddavaddressbook.h"
#include "carddavclient.h"
#include "scriptedhttpserver.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <zlib.h>

namespace
{
// Runs CardDavClient and CardDavAddressBook against ScriptedHttpServer, all in one thread, so a
// request is answered only while a test spins the event loop. The client tests send one request
// through send() and examine the response. The address book tests build a book with workBook(),
// call synchronize() and mostly wait for its synchronized signal, whose second argument is the
// error text, empty on success. The scripted servers tell the steps of a sync apart by the
// request: a body with "sync-collection" asks for the changes, and a later request fetches the
// cards themselves.
constexpr int AnswerTimeout = 30 * 1000;
/** What the client may read beyond its size limit before it stops. */
constexpr int MaxPieceBeyondLimit = 256 * 1024;
const QByteArray StartPath("/start");
const QByteArray NextPath("/next");
// What the client has to send for the user and password that the tests give it; basic
// authentication is the Base64 form of "user:password".
const QByteArray Credentials("Basic " + QByteArray("ann:secret").toBase64());
const QByteArray EmptyMultiStatus("<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\"/>");

/** Answers StartPath with a redirect to @p target, anything else with an empty multistatus. */
ScriptedHttpServer::Handler redirectingTo(const QUrl *target)
{
    // Keeps the pointer and reads the URL at each request, because the port of the target is known
    // only once its server listens. The URL has to be set before the first request and to outlive
    // the server.
    return [target](const ScriptedHttpServer::Request &request, QTcpSocket *socket) {
        if (request.path == StartPath) {
            ScriptedHttpServer::answer(socket, 302, "Location: " + target->toEncoded() + "\r\n", QByteArray());
        } else {
            ScriptedHttpServer::answer(socket, 207, "Content-Type: application/xml\r\n", EmptyMultiStatus);
        }
    };
}

// The test table carries these values as int, a type Qt Test knows without any registration.
enum class HostileAnswer { Endless, HugeLength, CompressionBomb };

// Sends a PROPFIND and spins the event loop until the callback has stored the response, which
// makes the asynchronous client usable in a straight line. If nothing comes within AnswerTimeout,
// the error is "no answer".
CardDavResponse send(CardDavClient *client, const QUrl &url)
{
    CardDavResponse result;
    bool done = false;
    client->send("PROPFIND", url, QByteArray(), {}, [&result, &done](const CardDavResponse &response) {
        result = response;
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, AnswerTimeout)) {
        result.error = QStringLiteral("no answer");
    }
    return result;
}

/** @p data in the gzip format. */
QByteArray gzipped(const QByteArray &data)
{
    z_stream stream = {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    constexpr int GzipWindow = MAX_WBITS + 16;
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, GzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return QByteArray();
    }
    // deflateBound() gives the largest size the output can have, so a single deflate() call with
    // Z_FINISH can complete.
    QByteArray result(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    // The input pointer of zlib is not const by default, though deflate() only reads from it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(result.data());
    stream.avail_out = uInt(result.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    // Cut to the bytes really written, or emptied if the compression did not finish.
    result.resize(done ? int(stream.total_out) : 0);
    deflateEnd(&stream);
    return result;
}

// Wraps the responses and ends with the sync token tok-1, which
// endlesslyTruncatedChangesEndInAFullListing() replaces. The prefixes D and C declared here are
// the ones cardResponse() uses, so its output is valid only inside this element.
QByteArray multiStatus(const QList<QByteArray> &responses)
{
    return "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
        + responses.join() + "<D:sync-token>tok-1</D:sync-token></D:multistatus>";
}

/** The address book "/ann/work/" of @p server, cached in @p cache, asking through @p client. */
std::unique_ptr<CardDavAddressBook> workBook(const ScriptedHttpServer &server, const QTemporaryDir &cache, CardDavClient *client)
{
    auto book = std::make_unique<CardDavAddressBook>(QStringLiteral("test"), CardDavCache(cache.path()));
    // The trailing slash matters: with it the URL names the collection, and relative names resolve
    // below it, not beside it. The server has to be listening already, since the URL contains its
    // port.
    book->setLocation(server.url().resolved(QUrl(QStringLiteral("/ann/work/"))), QStringLiteral("Work"));
    book->setClient(client);
    return book;
}

// One card whose UID also serves as its name and ETag. The line ends are written as &#13; because
// an XML parser turns a raw CR LF into a lone LF, while a character reference keeps the CR that
// vCard lines end with.
QByteArray cardResponse(const QByteArray &href, const QByteArray &uid)
{
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop><D:getetag>\"" + uid
        + "\"</D:getetag><C:address-data>BEGIN:VCARD&#13;\nVERSION:3.0&#13;\nUID:" + uid + "&#13;\nFN:" + uid
        + "&#13;\nEND:VCARD&#13;\n</C:address-data></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}
}

// The tests share no state: each one makes its own server, client and, where needed, cache
// directory, so they can run alone or in another order.
class CardDavClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void redirectKeepsCredentialsOnlyAtHome_data();
    void redirectKeepsCredentialsOnlyAtHome();
    void redirectToPlainHttpElsewhereIsRefused();
    void answersAreSizeLimited_data();
    void answersAreSizeLimited();
    void stalledAnswersFail_data();
    void stalledAnswersFail();
    void timeoutFailsTheSyncInsteadOfListingEtags();
    void endlesslyTruncatedChangesEndInAFullListing();
    void cardsWithForbiddenCharactersAreLeftOut_data();
    void cardsWithForbiddenCharactersAreLeftOut();
    void cardsOutsideTheAddressBookAreIgnored();
    void batchesAreCachedAsTheyArrive_data();
    void batchesAreCachedAsTheyArrive();
    void answersOfADroppedConnectionAreLeftOut();
    void editAnsweredAfterItsBookIsGone();
    void aBookDiscardedDuringItsSyncTakesNoLateAnswer();
};

void CardDavClientTest::redirectKeepsCredentialsOnlyAtHome_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("otherServer");
    QTest::addColumn<bool>("credentials");
    QTest::newRow("same origin") << QStringLiteral("127.0.0.1") << false << true;
    // "localhost" leads to the same server and port, but as a different host name it is another
    // origin, so the credentials have to stay behind.
    QTest::newRow("other host, same port") << QStringLiteral("localhost") << false << false;
    QTest::newRow("other port") << QStringLiteral("127.0.0.1") << true << false;
}

void CardDavClientTest::redirectKeepsCredentialsOnlyAtHome()
{
    QFETCH(QString, host);
    QFETCH(bool, otherServer);
    QFETCH(bool, credentials);
    QUrl target;
    // Both servers use the same script and the same target, so either can be the end of the
    // redirect.
    ScriptedHttpServer home(redirectingTo(&target));
    ScriptedHttpServer other(redirectingTo(&target));
    QVERIFY(home.listen());
    QVERIFY(other.listen());
    // Only now are the ports known. The handlers read this variable when the request comes, so
    // setting it here is early enough.
    target = (otherServer ? other : home).url(host).resolved(QUrl(QString::fromLatin1(NextPath)));

    CardDavClient client(home.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    const CardDavResponse response = send(&client, home.url().resolved(QUrl(QString::fromLatin1(StartPath))));
    QCOMPARE(response.status, 207);
    // The response reports the URL it finally came from, not the one first asked for.
    QCOMPARE(response.url, target);

    // The first request goes to home in every row, so with the requests of home put first, index 0
    // is the start and index 1 the redirected request, whichever server received it.
    const QVector<ScriptedHttpServer::Request> requests = home.requests() + other.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, StartPath);
    QCOMPARE(requests.at(0).headers.value("authorization"), Credentials);
    QCOMPARE(requests.at(1).path, NextPath);
    QCOMPARE(requests.at(1).headers.contains("authorization"), credentials);
}

// Plain http between loopback names is followed in the test above; towards another host the
// redirect is refused with status 0. The error text must not give away the password.
void CardDavClientTest::redirectToPlainHttpElsewhereIsRefused()
{
    const QUrl target(QStringLiteral("http://dav.example.org/next"));
    ScriptedHttpServer home(redirectingTo(&target));
    QVERIFY(home.listen());
    CardDavClient client(home.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    const CardDavResponse response = send(&client, home.url().resolved(QUrl(QString::fromLatin1(StartPath))));
    QCOMPARE(response.status, 0);
    QVERIFY2(response.error.contains(QLatin1String("only https is allowed")), qPrintable(response.error));
    QVERIFY(!response.error.contains(QLatin1String("secret")));
}

void CardDavClientTest::answersAreSizeLimited_data()
{
    QTest::addColumn<int>("hostile");
    QTest::newRow("endless body") << int(HostileAnswer::Endless);
    QTest::newRow("huge announced length") << int(HostileAnswer::HugeLength);
    QTest::newRow("small compressed body, huge decompressed") << int(HostileAnswer::CompressionBomb);
}

void CardDavClientTest::answersAreSizeLimited()
{
    QFETCH(int, hostile);
    constexpr int Limit = 1024 * 1024;
    // Far below the limit as sent, far beyond it decompressed.
    const QByteArray bomb = hostile == int(HostileAnswer::CompressionBomb)
        ? gzipped("<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\">" + QByteArray(64 * Limit, ' ') + "</multistatus>")
        : QByteArray();
    QVERIFY(bomb.size() < Limit / 8);
    ScriptedHttpServer server([hostile, &bomb](const ScriptedHttpServer::Request &, QTcpSocket *socket) {
        switch (HostileAnswer(hostile)) {
        case HostileAnswer::Endless:
            ScriptedHttpServer::answerEndlessly(socket);
            break;
        case HostileAnswer::HugeLength:
            // Announces 10 GiB, more than a 32-bit integer holds, but sends only a few bytes and
            // leaves the connection open. The refusal therefore has to come from the announced
            // length, not from data that arrived.
            socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Length: 10737418240\r\n\r\n<multistatus>");
            break;
        case HostileAnswer::CompressionBomb:
            ScriptedHttpServer::answer(socket, 207, "Content-Type: application/xml\r\nContent-Encoding: gzip\r\n", bomb);
            break;
        }
    });
    QVERIFY(server.listen());
    CardDavClient client(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    // Set before sending, to a size that the scripted answers can exceed quickly; the error names
    // it as 1 MiB.
    client.setMaxResponseSize(Limit);
    const CardDavResponse response = send(&client, server.url());
    QCOMPARE(response.status, 0);
    QVERIFY2(response.error.contains(QLatin1String("larger than 1 MiB")), qPrintable(response.error));
    QVERIFY(response.body.isEmpty());
    // Read no further than the limit: at most one piece more, however much more was sent.
    QVERIFY2(response.received <= Limit + MaxPieceBeyondLimit, qPrintable(QString::number(response.received)));
    // The announced length is refused before much of a body arrives. In the other rows the limit
    // has to be really crossed; for the compressed body this shows that decompressed bytes are
    // counted, as fewer than 128 KiB were sent.
    if (hostile != int(HostileAnswer::HugeLength)) {
        QVERIFY2(response.received > Limit, qPrintable(QString::number(response.received)));
    }
}

// Each row sets one timeout to 300 ms and the other to a minute, so only the short one can end the
// request within AnswerTimeout. The expected text tells which of the two it was.
void CardDavClientTest::stalledAnswersFail_data()
{
    QTest::addColumn<int>("trickleInterval"); // 0: silent after the headers
    QTest::addColumn<int>("idleTimeout");
    QTest::addColumn<int>("requestTimeout");
    QTest::addColumn<QString>("error");
    // A byte every 20 ms keeps the connection from ever being idle for long, so only the limit on
    // the whole request can stop it.
    QTest::newRow("a byte now and then, never idle for long") << 20 << 60 * 1000 << 300 << QStringLiteral("did not answer in full within 0.3 s");
    QTest::newRow("headers, then silence") << 0 << 300 << 60 * 1000 << QStringLiteral("sent nothing for 0.3 s");
}

void CardDavClientTest::stalledAnswersFail()
{
    QFETCH(int, trickleInterval);
    QFETCH(int, idleTimeout);
    QFETCH(int, requestTimeout);
    QFETCH(QString, error);
    ScriptedHttpServer server([trickleInterval](const ScriptedHttpServer::Request &, QTcpSocket *socket) {
        if (trickleInterval > 0) {
            ScriptedHttpServer::answerTrickling(socket, trickleInterval);
        } else {
            ScriptedHttpServer::answerThenFallSilent(socket);
        }
    });
    QVERIFY(server.listen());
    CardDavClient client(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    // The idle timeout comes first, the one for the whole request second.
    client.setTimeouts(idleTimeout, requestTimeout);
    const CardDavResponse response = send(&client, server.url());
    QCOMPARE(response.status, 0);
    QVERIFY2(response.error.contains(error), qPrintable(response.error));
    // The start of the multistatus did arrive, but a failed response does not hand over the
    // partial body.
    QVERIFY(response.body.isEmpty());
}

// A silent server must fail the sync. The script would answer any other request with an empty but
// valid multistatus, so a fallback to a plain listing would look like a success with no cards.
void CardDavClientTest::timeoutFailsTheSyncInsteadOfListingEtags()
{
    // QSignalSpy can record an argument only if its type is known to the meta-object system;
    // synchronized carries this one.
    qRegisterMetaType<CardDavAddressBook::Changes>();
    ScriptedHttpServer server([](const ScriptedHttpServer::Request &request, QTcpSocket *socket) {
        if (request.body.contains("sync-collection")) {
            ScriptedHttpServer::answerThenFallSilent(socket);
        } else {
            ScriptedHttpServer::answer(socket, 207, "Content-Type: application/xml\r\n", EmptyMultiStatus);
        }
    });
    QVERIFY(server.listen());
    QTemporaryDir cache;
    CardDavClient client(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    client.setTimeouts(300, 60 * 1000);
    const std::unique_ptr<CardDavAddressBook> book = workBook(server, cache, &client);
    QSignalSpy synchronized(book.get(), &CardDavAddressBook::synchronized);
    book->synchronize();
    QVERIFY(synchronized.wait(AnswerTimeout));
    const QString error = synchronized.constFirst().at(1).toString();
    QVERIFY2(error.contains(QLatin1String("sent nothing for 0.3 s")), qPrintable(error));
    // The server was not taken for one without the report.
    QCOMPARE(server.requests().size(), 1);
}

// Every answer to the change report says that more is to come. After MaxSyncRounds of them the
// book has to give up on the report and list the whole collection once.
void CardDavClientTest::endlesslyTruncatedChangesEndInAFullListing()
{
    qRegisterMetaType<CardDavAddressBook::Changes>();
    int rounds = 0;
    int listings = 0;
    ScriptedHttpServer server([&](const ScriptedHttpServer::Request &request, QTcpSocket *socket) {
        QByteArray body;
        if (request.body.contains("sync-collection")) {
            // Always "there is more", with a token of its own each time.
            ++rounds;
            // A status of 507 for the collection itself is how a server marks a truncated report.
            // The first answer carries tok-2, the next tok-3 and so on, so a repeated token cannot
            // be what ends the loop.
            body = multiStatus({"<D:response><D:href>/ann/work/</D:href><D:status>HTTP/1.1 507 Insufficient Storage</D:status></D:response>",
                                cardResponse("/ann/work/a1.vcf", "a1")})
                       .replace("tok-1", QByteArray("tok-" + QByteArray::number(rounds + 1)));
        } else if (request.method == "PROPFIND") {
            // The plain listing is the only PROPFIND expected in this sync. It is also the only
            // list that names a2, so finding a2 among the contacts shows that the listing was
            // used.
            ++listings;
            body = multiStatus({cardResponse("/ann/work/a1.vcf", "a1"), cardResponse("/ann/work/a2.vcf", "a2")});
        } else {
            body = multiStatus({cardResponse("/ann/work/a1.vcf", "a1"), cardResponse("/ann/work/a2.vcf", "a2")});
        }
        ScriptedHttpServer::answer(socket, 207, "Content-Type: application/xml\r\n", body);
    });
    QVERIFY(server.listen());
    QTemporaryDir cache;
    CardDavClient client(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    const std::unique_ptr<CardDavAddressBook> book = workBook(server, cache, &client);
    // The pattern pins the number 20 that the message names; the count of rounds below is compared
    // with the constant itself.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("still truncated its changes after 20 answers; listing it whole$")));
    QSignalSpy synchronized(book.get(), &CardDavAddressBook::synchronized);
    book->synchronize();
    QVERIFY(synchronized.wait(AnswerTimeout));
    // Falling back to a listing is no failure, so the error has to be empty.
    QCOMPARE(synchronized.constFirst().at(1).toString(), QString());
    QCOMPARE(rounds, CardDavAddressBook::MaxSyncRounds);
    QCOMPARE(listings, 1);
    QCOMPARE(book->contacts().keys(), (QStringList{QStringLiteral("carddav://test/ann/work/a1.vcf"),
                                                   QStringLiteral("carddav://test/ann/work/a2.vcf")}));
}

// XML 1.0 forbids the escape character both raw and as a reference, and the null character too. In
// the first two rows this costs only the damaged card a2; in the third the early end tag breaks
// the document itself, so the sync fails and no card is kept.
void CardDavClientTest::cardsWithForbiddenCharactersAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("contacts");
    const QStringList others{QStringLiteral("carddav://test/ann/work/a1.vcf"), QStringLiteral("carddav://test/ann/work/a3.vcf")};
    QTest::newRow("raw escape") << QByteArray("\x1b[1m") << QString() << others;
    QTest::newRow("escape as a character reference") << QByteArray("&#x1B;[1m&#0;") << QString() << others;
    QTest::newRow("broken beyond repair") << QByteArray("</D:multistatus>") << QStringLiteral("is no readable multistatus: line ")
                                         << QStringList();
}

void CardDavClientTest::cardsWithForbiddenCharactersAreLeftOut()
{
    QFETCH(QByteArray, damage);
    QFETCH(QString, error);
    QFETCH(QStringList, contacts);
    qRegisterMetaType<CardDavAddressBook::Changes>();
    // Only the name line of a2 is damaged; a1 and a3 show whether its neighbours survive.
    const QList<QByteArray> cards{cardResponse("/ann/work/a1.vcf", "a1"), cardResponse("/ann/work/a2.vcf", "a2").replace("FN:a2", QByteArray("FN:a2" + damage)),
                                  cardResponse("/ann/work/a3.vcf", "a3")};
    ScriptedHttpServer server([&cards](const ScriptedHttpServer::Request &request, QTcpSocket *socket) {
        // The change report is answered with undamaged cards, so all three are known and asked
        // for. The damage comes only with the answer that brings the cards.
        const bool listing = request.body.contains("sync-collection");
        ScriptedHttpServer::answer(socket, 207, "Content-Type: application/xml\r\n",
                                   multiStatus(listing ? QList<QByteArray>{cardResponse("/ann/work/a1.vcf", "a1"), cardResponse("/ann/work/a2.vcf", "a2"),
                                                                            cardResponse("/ann/work/a3.vcf", "a3")}
                                                       : cards));
    });
    QVERIFY(server.listen());
    QTemporaryDir cache;
    CardDavClient client(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    const std::unique_ptr<CardDavAddressBook> book = workBook(server, cache, &client);
    // The warning belongs to the rows where one card can be left out. Expecting it for the
    // unreadable document would fail that row.
    if (error.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, "The card \"/ann/work/a2.vcf\" of the server holds control characters that XML forbids; it is left out");
    }
    QSignalSpy synchronized(book.get(), &CardDavAddressBook::synchronized);
    book->synchronize();
    QVERIFY(synchronized.wait(AnswerTimeout));
    const QString reported = synchronized.constFirst().at(1).toString();
    QVERIFY2(error.isEmpty() ? reported.isEmpty() : reported.contains(error), qPrintable(reported));
    // The server answered with a proper 207, so the error has to be about the content and not
    // about an HTTP status.
    QVERIFY2(!reported.contains(QLatin1String("HTTP")), qPrintable(reported));
    QCOMPARE(book->contacts().keys(), contacts);
}

void CardDavClientTest::cardsOutsideTheAddressBookAreIgnored()
{
    qRegisterMetaType<CardDavAddressBook::Changes>();
    QByteArray multiget;
    ScriptedHttpServer server([&multiget](const ScriptedHttpServer::Request &request, QTcpSocket *socket) {
        QByteArray body;
        if (request.body.contains("sync-collection")) {
            // Of these four only a1 belongs to the book. e1 has the right path on another host, h1
            // begins with the path of the book as text but resolves to /ann/home/h1.vcf, and h2 is
            // openly in another collection.
            body = multiStatus({cardResponse("/ann/work/a1.vcf", "a1"), cardResponse("https://evil.example.org/ann/work/e1.vcf", "e1"),
                                cardResponse("/ann/work/../home/h1.vcf", "h1"), cardResponse("/ann/home/h2.vcf", "h2")});
        } else {
            // Kept to check afterwards which cards were really asked for.
            multiget = request.body;
            // Also a card that was not asked for, from elsewhere.
            body = multiStatus({cardResponse("/ann/work/a1.vcf", "a1"), cardResponse("/ann/home/h2.vcf", "h2")});
        }
        ScriptedHttpServer::answer(socket, 207, "Content-Type: application/xml\r\n", body);
    });
    QVERIFY(server.listen());
    QTemporaryDir cache;
    CardDavClient client(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    const std::unique_ptr<CardDavAddressBook> book = workBook(server, cache, &client);

    const QRegularExpression outside(QStringLiteral("^Ignored the card .* that lies outside the address book"));
    // Four warnings: e1, h1 and h2 in the listing, then h2 once more in the answer to the request
    // for cards.
    for (int i = 0; i < 4; ++i) {
        QTest::ignoreMessage(QtWarningMsg, outside);
    }
    QSignalSpy synchronized(book.get(), &CardDavAddressBook::synchronized);
    book->synchronize();
    QVERIFY(synchronized.wait(AnswerTimeout));
    // Cards from outside are skipped with a warning and do not make the sync fail.
    QCOMPARE(synchronized.constFirst().at(1).toString(), QString());
    QCOMPARE(book->contacts().keys(), QStringList{QStringLiteral("carddav://test/ann/work/a1.vcf")});
    QVERIFY(multiget.contains("/ann/work/a1.vcf"));
    // Leaving the cards out of the result is not enough: they must not even be requested.
    QVERIFY(!multiget.contains("e1.vcf") && !multiget.contains("/home/"));
    // QDir::Files leaves out hidden files, so this compares just the visible ones: the card inside
    // the book is cached and nothing else.
    QCOMPARE(QDir(cache.path()).entryList(QDir::Files), QStringList{QStringLiteral("a1.vcf")});
}

void CardDavClientTest::batchesAreCachedAsTheyArrive_data()
{
    QTest::addColumn<QByteArray>("refused");
    QTest::newRow("every batch answered") << QByteArray();
    // Any request for cards that names this one is answered with an error, which hits a single
    // batch because a card is asked for once.
    QTest::newRow("the second batch refused") << QByteArray("/ann/work/c150.vcf");
}

void CardDavClientTest::batchesAreCachedAsTheyArrive()
{
    QFETCH(QByteArray, refused);
    qRegisterMetaType<CardDavAddressBook::Changes>();
    // Two full batches and a rest of 50, hence the three requests for cards expected below.
    constexpr int CardCount = 2 * CardDavAddressBook::BatchSize + 50;
    int multigets = 0;
    ScriptedHttpServer server([&](const ScriptedHttpServer::Request &request, QTcpSocket *socket) {
        QList<QByteArray> cards;
        if (request.body.contains("sync-collection")) {
            for (int i = 0; i < CardCount; ++i) {
                cards.append(cardResponse("/ann/work/c" + QByteArray::number(i) + ".vcf", "c" + QByteArray::number(i)));
            }
        } else {
            ++multigets;
            if (!refused.isEmpty() && request.body.contains(refused)) {
                // Only this batch fails; the handler goes on answering the other ones normally.
                ScriptedHttpServer::answer(socket, 500, QByteArray(), QByteArray());
                return;
            }
            // The names are read back from the request, so an answer holds exactly the cards of
            // its batch, whatever the batch size is.
            static const QRegularExpression href(QStringLiteral("/ann/work/(c[0-9]+)\\.vcf"));
            for (auto match = href.globalMatch(QString::fromUtf8(request.body)); match.hasNext();) {
                const QByteArray name = match.next().captured(1).toUtf8();
                cards.append(cardResponse("/ann/work/" + name + ".vcf", name));
            }
        }
        ScriptedHttpServer::answer(socket, 207, "Content-Type: application/xml\r\n", multiStatus(cards));
    });
    QVERIFY(server.listen());
    QTemporaryDir cache;
    CardDavClient client(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    const std::unique_ptr<CardDavAddressBook> book = workBook(server, cache, &client);
    // Connected before the sync starts, so that cards announced batch by batch are all counted.
    QSignalSpy added(book.get(), &CardDavAddressBook::contactAdded);
    QSignalSpy synchronized(book.get(), &CardDavAddressBook::synchronized);
    book->synchronize();
    QVERIFY(synchronized.wait(AnswerTimeout));
    const QString error = synchronized.constFirst().at(1).toString();
    const QStringList announced = book->contacts().keys();
    // Each contact was announced once, also when a batch failed.
    QCOMPARE(added.size(), announced.size());
    // Every batch is asked for: each goes out before the answer to the one before it is read.
    QCOMPARE(multigets, 3);
    if (refused.isEmpty()) {
        QCOMPARE(error, QString());
        QCOMPARE(announced.size(), CardCount);
    } else {
        // The failed batch is reported through the error of the sync, even though other batches
        // were answered.
        QVERIFY2(error.contains(QLatin1String("HTTP 500")), qPrintable(error));
        QVERIFY(announced.size() < CardCount);
    }
    // The cache holds what was announced, its state naming exactly the files written.
    QCOMPARE(QDir(cache.path()).entryList(QDir::Files).size(), announced.size());
    // A second book on the same directory gets no client, so what it holds after load() comes from
    // the cache alone. Equal keys mean that the state on disk agrees with what the first book
    // announced.
    CardDavAddressBook reloaded(QStringLiteral("test"), CardDavCache(cache.path()));
    QVERIFY(reloaded.load());
    QCOMPARE(reloaded.contacts().keys(), announced);
}

// Replaces the client in the middle of a sync and then lets the old listing come in before the new
// one. Only the new listing may count.
void CardDavClientTest::answersOfADroppedConnectionAreLeftOut()
{
    qRegisterMetaType<CardDavAddressBook::Changes>();
    qRegisterMetaType<QNetworkReply *>();
    // Listings wait until the test answers them; cards are answered at once.
    QVector<QTcpSocket *> listings;
    ScriptedHttpServer server([&listings](const ScriptedHttpServer::Request &request, QTcpSocket *socket) {
        if (request.body.contains("sync-collection")) {
            // Holding on to the socket keeps the request open until answerListing() writes to it;
            // the index is the order in which the listings were asked for.
            listings.append(socket);
            return;
        }
        static const QRegularExpression href(QStringLiteral("/ann/work/([a-z0-9]+)\\.vcf"));
        QList<QByteArray> cards;
        for (auto match = href.globalMatch(QString::fromUtf8(request.body)); match.hasNext();) {
            const QByteArray name = match.next().captured(1).toUtf8();
            cards.append(cardResponse("/ann/work/" + name + ".vcf", name));
        }
        ScriptedHttpServer::answer(socket, 207, "Content-Type: application/xml\r\n", multiStatus(cards));
    });
    QVERIFY(server.listen());
    const auto answerListing = [&listings](int index, const QByteArray &card) {
        ScriptedHttpServer::answer(listings.at(index), 207, "Content-Type: application/xml\r\n",
                                   multiStatus({cardResponse("/ann/work/" + card + ".vcf", card)}));
    };
    QTemporaryDir cache;
    CardDavClient dropped(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    CardDavClient next(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    const std::unique_ptr<CardDavAddressBook> book = workBook(server, cache, &dropped);
    QSignalSpy synchronized(book.get(), &CardDavAddressBook::synchronized);
    book->synchronize();
    // Waits until the request has reached the server. Otherwise the client could be replaced
    // before there is anything to be answered late.
    QTRY_COMPARE(listings.size(), 1);

    // The connection is replaced while still alive: its late answer belongs to no sync.
    book->setClient(&next);
    // The running sync ends inside setClient(): the signal is already there without the event loop
    // having run.
    QCOMPARE(synchronized.size(), 1);
    QCOMPARE(synchronized.constFirst().at(1).toString(), QStringLiteral("no connection"));
    book->synchronize();
    QTRY_COMPARE(listings.size(), 2);
    // The access manager is a child of the client, and its finished signal is the only sign of the
    // late answer, as the book has to stay silent about it.
    QSignalSpy lateAnswer(dropped.findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished);
    // Sent while the second listing is still open, the moment when a mix-up of the two would do
    // harm.
    answerListing(0, "late");
    QVERIFY(lateAnswer.wait(AnswerTimeout));
    answerListing(1, "fresh");
    QVERIFY(synchronized.wait(AnswerTimeout));
    QCOMPARE(synchronized.size(), 2);
    QCOMPARE(synchronized.constLast().at(1).toString(), QString());
    QCOMPARE(book->contacts().keys(), QStringList{QStringLiteral("carddav://test/ann/work/fresh.vcf")});
    // Two listings and one request for the card "fresh". A fourth request would mean that the card
    // "late" had been asked for.
    QCOMPARE(server.requests().size(), 3);
}

// The client outlives the book here, so the answer to the deletion finds the client alive but no
// book to report to.
void CardDavClientTest::editAnsweredAfterItsBookIsGone()
{
    qRegisterMetaType<CardDavAddressBook::Changes>();
    qRegisterMetaType<QNetworkReply *>();
    // The listing and the cards are answered at once, edits when the test says so.
    QVector<QTcpSocket *> edits;
    ScriptedHttpServer server([&edits](const ScriptedHttpServer::Request &request, QTcpSocket *socket) {
        if (request.method == "DELETE") {
            edits.append(socket);
            return;
        }
        // The same answer serves the listing and the request for the card, since both may carry
        // the whole card.
        ScriptedHttpServer::answer(socket, 207, "Content-Type: application/xml\r\n", multiStatus({cardResponse("/ann/work/a.vcf", "a")}));
    });
    QVERIFY(server.listen());
    QTemporaryDir cache;
    CardDavClient client(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    std::unique_ptr<CardDavAddressBook> book = workBook(server, cache, &client);
    QSignalSpy synchronized(book.get(), &CardDavAddressBook::synchronized);
    book->synchronize();
    QVERIFY(synchronized.wait(AnswerTimeout));
    // Returns true while the server still holds the answer back, so the deletion is under way and
    // not yet confirmed.
    QVERIFY(book->deleteContact(QStringLiteral("carddav://test/ann/work/a.vcf")));
    QTRY_COMPARE(edits.size(), 1);

    // The book goes, as one gone from the server does, before the server answers the edit.
    book.reset();
    // Watches the client and not the book, which no longer exists at this point.
    QSignalSpy answered(client.findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished);
    ScriptedHttpServer::answer(edits.constFirst(), 204, QByteArray(), QByteArray());
    QVERIFY(answered.wait(AnswerTimeout));
    // The answer reached nobody: nothing more was asked of the server.
    QCoreApplication::processEvents();
    QCOMPARE(server.requests().size(), 3);
}

// Here the book object stays alive but its data is discarded while the listing is open. The late
// answer must neither recreate the cache directory nor finish the sync.
void CardDavClientTest::aBookDiscardedDuringItsSyncTakesNoLateAnswer()
{
    qRegisterMetaType<CardDavAddressBook::Changes>();
    qRegisterMetaType<QNetworkReply *>();
    // The listing waits until the test answers it.
    QVector<QTcpSocket *> listings;
    ScriptedHttpServer server([&listings](const ScriptedHttpServer::Request &, QTcpSocket *socket) { listings.append(socket); });
    QVERIFY(server.listen());
    QTemporaryDir cache;
    CardDavClient client(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    const std::unique_ptr<CardDavAddressBook> book = workBook(server, cache, &client);
    QSignalSpy synchronized(book.get(), &CardDavAddressBook::synchronized);
    book->synchronize();
    // Makes sure that the sync is really waiting for the server before the book is discarded.
    QTRY_COMPARE(listings.size(), 1);

    // The book goes from the server while its listing is on its way, which then comes.
    QCOMPARE(book->discard(), 0);
    QVERIFY(!QFileInfo::exists(cache.path()));
    QSignalSpy lateAnswer(client.findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished);
    // A valid listing without cards, but with a sync token: something a running sync would have
    // reason to store.
    ScriptedHttpServer::answer(listings.constFirst(), 207, "Content-Type: application/xml\r\n", multiStatus({}));
    QVERIFY(lateAnswer.wait(AnswerTimeout));
    QCoreApplication::processEvents();
    // The answer belonged to no sync: the cache of the gone book stays removed.
    QVERIFY(!QFileInfo::exists(cache.path()));
    // Discarding ends the sync without a signal, unlike replacing the client, which reports "no
    // connection".
    QCOMPARE(synchronized.size(), 0);
    QVERIFY(!book->isSynchronizing());
}

// Nothing here needs a window system, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(CardDavClientTest)

#include "tst_carddavclient.moc"
