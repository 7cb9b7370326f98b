// SPDX-License-Identifier: LGPL-2.1-or-later
// The CardDAV source against a local Radicale holding 10,000 cards: the first sync beside
// curl sending the same multiget requests, a re-sync of 10 changed cards (time and bytes),
// and the start from the cache beside the vCard source reading the same folder.
#include "carddavaccountsource.h"
#include "carddavclient.h"
#include "carddavxml.h"
#include "generatedcards.h"
#include "radicaleserver.h"
#include "ratioreporter.h"
#include "vcarddatasource.h"

#include <LumoPeopleBackend/allcontactsmonitor.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The batches in writeCurlConfig() take 100 cards at a time, so this has to stay a multiple of
// 100, or the last batch would ask for cards that prepare() never wrote.
constexpr int CardCount = 10000;
// BM_ResyncTenChanged() changes the cards at multiples of 997, the last one 9 * 997 = 8973. That
// number has to stay below CardCount, or the step would add cards instead of changing them.
constexpr int ChangedCount = 10;
const QString BookPath = QStringLiteral("/ann/bench/");

// What prepare() builds once and the benchmarks share. Members are destroyed in reverse order, so
// the work folder with its caches goes before the server.
struct Setup {
    RadicaleServer server;
    QTemporaryDir work;
    CardDavAccount account;
    QString curlConfig;
};
std::unique_ptr<Setup> s_setup;

// A name not used before gives a source an empty cache and so a full sync. A repeated name finds
// what an earlier source stored, which is how the cache benchmarks reuse "first-0".
QString cacheRoot(const QString &name)
{
    return s_setup->work.filePath(name) + QLatin1Char('/');
}

/** Synchronises @p source; the bytes its client received. */
qint64 synchronize(CardDavAccountSource *source)
{
    QEventLoop loop;
    // A quit() that arrives before exec() is lost, so this relies on the signal being emitted from
    // the event loop and not within synchronize() itself.
    QObject::connect(source, &CardDavAccountSource::synchronized, &loop, &QEventLoop::quit);
    source->synchronize();
    loop.exec();
    // The count runs on over repeated calls with the same source. A caller that wants the bytes of
    // one sync subtracts the previous result.
    const CardDavClient *client = source->findChild<CardDavClient *>();
    return client ? client->bytesReceived() : 0;
}

bool runCurl(const QStringList &arguments)
{
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    curl.start(QStringLiteral("curl"), arguments);
    // Waits without a time limit. A curl that cannot be started also ends up here as false.
    return curl.waitForFinished(-1) && curl.exitCode() == 0;
}

/** A curl config of the same requests as a first sync: the listing, then the multiget batches. */
QString writeCurlConfig()
{
    const QString url = s_setup->server.url().resolved(QUrl(BookPath)).toString();
    QByteArray config;
    // Puts the body in a file of its own and appends one section to the config. "next" stands only
    // between sections, and because curl forgets the options of a section there, each one repeats
    // the method, headers and user.
    const auto request = [&](const QByteArray &body, int number) {
        if (!config.isEmpty()) {
            config += "next\n";
        }
        const QString file = s_setup->work.filePath(QStringLiteral("request-%1.xml").arg(number));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(body);
        config += "url = \"" + url.toUtf8() + "\"\nrequest = \"REPORT\"\nheader = \"Depth: 0\"\n"
                  "header = \"Content-Type: application/xml; charset=utf-8\"\nuser = \"ann:secret\"\n"
                  "output = \"/dev/null\"\nsilent\ndata-binary = \"@" + file.toUtf8() + "\"\n";
    };
    request(CardDavXml::syncCollection(QString()), 0);
    // Request 0 is the listing, so the batch from card 200 to card 299 becomes request-3.xml, and
    // the last one is request-100.xml.
    for (int first = 0; first < CardCount; first += 100) {
        QStringList hrefs;
        for (int number = first; number < first + 100; ++number) {
            hrefs.append(BookPath + QStringLiteral("card-%1.vcf").arg(number));
        }
        request(CardDavXml::multiget(hrefs), first / 100 + 1);
    }
    const QString path = s_setup->work.filePath(QStringLiteral("curl.config"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(config);
    return path;
}

// The order matters: the server must run before its URL and storage folder are used, and the cards
// must exist before curl asks for them. On false, main() ends without running a benchmark.
bool prepare()
{
    s_setup = std::make_unique<Setup>();
    if (!s_setup->server.start() || !s_setup->server.createAddressBook(BookPath, QStringLiteral("Bench"))) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(s_setup->server.error()));
        return false;
    }
    // Written straight into the server's storage: 10,000 PUTs would take minutes.
    const QString folder = s_setup->server.storageFolder() + QStringLiteral("/collection-root") + BookPath;
    // The file names have to match the hrefs that writeCurlConfig() lists, card-0.vcf upwards.
    for (int number = 0; number < CardCount; ++number) {
        if (!GeneratedCards::write(QStringLiteral("%1card-%2.vcf").arg(folder).arg(number), number, GeneratedCards::name(number))) {
            std::fprintf(stderr, "cannot write into %s\n", qPrintable(folder));
            return false;
        }
    }
    s_setup->account.name = QStringLiteral("bench");
    s_setup->account.file = QStringLiteral("bench.conf");
    s_setup->account.url = s_setup->server.url().resolved(QUrl(BookPath));
    s_setup->account.user = RadicaleServer::User;
    s_setup->account.password = RadicaleServer::Password;
    s_setup->curlConfig = writeCurlConfig();
    // The server reads and indexes its files once, before any run is timed.
    if (!runCurl({QStringLiteral("-K"), s_setup->curlConfig})) {
        std::fprintf(stderr, "curl cannot reach the server\n");
        return false;
    }
    return true;
}

void BM_FirstSync(benchmark::State &state)
{
    qint64 bytes = 0;
    int run = 0;
    for (auto _ : state) {
        // Each iteration gets a cache folder of its own, first-0 to first-2, so none starts from
        // the cards of the one before. first-0 is read again by the benchmarks of the cache.
        CardDavAccountSource source(s_setup->account, cacheRoot(QStringLiteral("first-%1").arg(run++)));
        bytes = synchronize(&source);
        benchmark::DoNotOptimize(source.contacts().size());
    }
    state.counters["bytes"] = double(bytes);
}
// The work is shared with the server's process, which this process's CPU time leaves out, so real
// time is measured. The iteration count and real_time become part of the name that main() looks
// up.
BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The time includes starting the curl process and reading its config.
void BM_CurlMultiget(benchmark::State &state)
{
    for (auto _ : state) {
        if (!runCurl({QStringLiteral("-K"), s_setup->curlConfig})) {
            state.SkipWithError("curl failed");
        }
    }
}
BENCHMARK(BM_CurlMultiget)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ResyncTenChanged(benchmark::State &state)
{
    CardDavAccountSource source(s_setup->account, cacheRoot(QStringLiteral("resync")));
    // The full sync happens here, before the timed loop. The same source then lives through all
    // iterations, so each of them fetches only what changed since the last.
    qint64 before = synchronize(&source);
    qint64 bytes = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The round goes into the names, so every iteration uploads contents that differ from the
        // previous ones. With equal names the later rounds would leave the cards as they were.
        ++round;
        for (int number = 0; number < ChangedCount; ++number) {
            const QString name = QStringLiteral("Changed%1 Person%2").arg(round).arg(number);
            const QString path = s_setup->work.filePath(QStringLiteral("changed.vcf"));
            GeneratedCards::write(path, number * 997, name);
            QFile card(path);
            card.open(QIODevice::ReadOnly);
            s_setup->server.putCard(BookPath + QStringLiteral("card-%1.vcf").arg(number * 997), card.readAll());
        }
        state.ResumeTiming();
        const qint64 after = synchronize(&source);
        // With 5,000,000 bytes before and 5,020,000 after, the re-sync cost 20,000. The counter
        // reports the last iteration, not a sum.
        bytes = after - before;
        before = after;
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ResyncTenChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Reads the folder that the first iteration of BM_FirstSync() filled, so that benchmark has to run
// earlier in the same process, also when a filter is given.
void BM_StartFromCache(benchmark::State &state)
{
    for (auto _ : state) {
        CardDavAccountSource source(s_setup->account, cacheRoot(QStringLiteral("first-0")));
        // No synchronize() and no event loop here: the contacts are counted as soon as load()
        // returns.
        source.load();
        benchmark::DoNotOptimize(source.contacts().size());
    }
}
BENCHMARK(BM_StartFromCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_VCardSourceOnTheCache(benchmark::State &state)
{
    // "bench" is the account's name from prepare(), and the first folder below it is taken as the
    // one with the cards. Without a cache from BM_FirstSync() there is no entry and the path is
    // empty.
    const QString folder = QDir(cacheRoot(QStringLiteral("first-0")) + QStringLiteral("bench")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot).value(0).filePath();
    qputenv("LUMOPEOPLE_VCARD_PATH", folder.toUtf8());
    qputenv("LUMOPEOPLE_VCARD_WATCH", "0");
    for (auto _ : state) {
        VCardDataSource source(nullptr, {});
        const QSharedPointer<Orvel::AllContactsMonitor> monitor = source.allContactsMonitor();
        // If the fetch is already complete, no further signal can be counted on to end the loop,
        // so it is entered only while the fetch is still running.
        if (!monitor->isInitialFetchComplete()) {
            QEventLoop loop;
            QObject::connect(monitor.data(), &Orvel::AllContactsMonitor::initialFetchComplete, &loop, &QEventLoop::quit);
            loop.exec();
        }
        benchmark::DoNotOptimize(monitor->contacts().size());
    }
}
BENCHMARK(BM_VCardSourceOnTheCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}

// The application object comes first because the event loops and processes used by prepare() and
// the benchmarks need it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initializeBenchmarks(&argc, argv);
    if (!prepare()) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered ones including their suffixes: changing an Iterations()
    // value above means changing it here too.
    reporter.printRatio("first sync / curl's same requests", "BM_FirstSync/iterations:3/real_time",
                        "BM_CurlMultiget/iterations:3/real_time");
    reporter.printRatio("re-sync of 10 changed cards / first sync", "BM_ResyncTenChanged/iterations:3/real_time",
                        "BM_FirstSync/iterations:3/real_time");
    reporter.printRatio("start from the cache / vCard source on it", "BM_StartFromCache/iterations:5/real_time",
                        "BM_VCardSourceOnTheCache/iterations:5/real_time");
    benchmark::Shutdown();
    // Ends the server and removes the work folder while the application object still exists,
    // instead of after main() with the other statics.
    s_setup.reset();
    return 0;
}
