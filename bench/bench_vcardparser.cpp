// SPDX-License-Identifier: LGPL-2.1-or-later
// Parsing 10,000 typical vCards (a few hundred bytes, one in ten with a 20 kB photo),
// beside python3-vobject parsing the same files in the same run.
#include <vcardparser.h>

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {
constexpr int CardCount = 10000;

QByteArray photoBase64()
{
    // Noise compresses badly, so an 80 x 80 PNG comes to about 20 kB of Base64.
    QImage image(80, 80, QImage::Format_RGB32);
    // The fixed seed gives the same pixels in each run, so results of different runs compare the
    // same input.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// Cuts the line into pieces of 74 bytes, each ended by CRLF. Continuation pieces start with a
// space, which brings them to the 75 bytes vCard allows per line: 200 bytes become pieces of 74,
// 74 and 52. Empty input gives empty output, without a line break.
QByteArray foldedLine(const QByteArray &line)
{
    QByteArray folded;
    for (int start = 0; start < line.size(); start += 74) {
        folded += (start == 0 ? QByteArray() : QByteArray(" ")) + line.mid(start, 74) + "\r\n";
    }
    return folded;
}

QByteArray typicalCard(int index, const QByteArray &photo)
{
    const QByteArray n = QByteArray::number(index);
    // The doubled backslashes leave single ones in the card, so the text holds the escapes \, and
    // \n for the parser to resolve.
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + n + "\r\nFN:Person " + n + " Example\r\n"
        "N:Example;Person " + n + ";;;\r\nORG:Example Works\\, Ltd.;Sales\r\n"
        "EMAIL;TYPE=INTERNET,pref:person" + n + "@example.org\r\nEMAIL;TYPE=INTERNET,HOME:p" + n + "@mail.example\r\n"
        "TEL;TYPE=CELL:+1 555 01" + n + "\r\nTEL;TYPE=WORK,VOICE:+1 555 02" + n + "\r\n"
        "ADR;TYPE=HOME:;;" + n + " Main Street;Springfield;;12345;Country\r\n"
        "CATEGORIES:Friends,Work\r\nNOTE:Met at the conference\\, talked about parsers.\\nCall back.\r\n";
    // Indexes 0, 10, 20 and so on get the photo, 1,000 of the 10,000 cards.
    if (index % 10 == 0) {
        card += foldedLine("PHOTO;ENCODING=b;TYPE=PNG:" + photo);
    }
    return card + "END:VCARD\r\n";
}

/** The generated files, written once into a temporary folder. */
struct Corpus {
    QTemporaryDir dir;
    // The same bytes as on disk, kept in memory so that parseAll() reads no files; the Python
    // script gets the folder instead.
    QVector<QByteArray> files;
    qint64 bytes = 0;

    Corpus()
    {
        const QByteArray photo = photoBase64();
        for (int i = 0; i < CardCount; ++i) {
            const QByteArray card = typicalCard(i, photo);
            QFile file(dir.filePath(QStringLiteral("card-%1.vcf").arg(i, 5, 10, QLatin1Char('0'))));
            if (!file.open(QIODevice::WriteOnly) || file.write(card) != card.size()) {
                qFatal("cannot write the benchmark corpus");
            }
            files.append(card);
            bytes += card.size();
        }
    }
};

// Built on the first call, so each benchmark calls it once before its loop to keep generating and
// writing the files out of the timing.
Corpus &corpus()
{
    static Corpus instance;
    return instance;
}

// Returns the number of cards so that callers can hand it to DoNotOptimize, which keeps the
// parsing from being optimised away.
int parseAll()
{
    int cards = 0;
    for (const QByteArray &file : qAsConst(corpus().files)) {
        cards += VCardParser::parse(file).size();
    }
    return cards;
}

void BM_ParseTenThousandCards(benchmark::State &state)
{
    corpus();
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseAll());
    }
    state.SetBytesProcessed(state.iterations() * corpus().bytes);
    state.SetItemsProcessed(state.iterations() * CardCount);
}
BENCHMARK(BM_ParseTenThousandCards)->Unit(benchmark::kMillisecond);

void BM_PythonVobjectSameFiles(benchmark::State &state)
{
    corpus();
    const QString script = QStringLiteral(LUMO_VOBJECT_SCRIPT);
    // Overwritten by each iteration: the counters below use the last run, not a mean.
    double pythonSeconds = 0;
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral(LUMO_VOBJECT_PYTHON), {script, corpus().dir.path()});
        if (!python.waitForFinished(-1) || python.exitCode() != 0) {
            state.SkipWithError("python3-vobject did not run (apt-get install python3-vobject)");
            return;
        }
        // The script prints its seconds and its card count, separated by a space. value() yields
        // an empty array for a missing field, which converts to 0, so short output fails the count
        // check.
        const QList<QByteArray> output = python.readAllStandardOutput().trimmed().split(' ');
        pythonSeconds = output.value(0).toDouble();
        if (output.value(1).toInt() != CardCount) {
            state.SkipWithError("python3-vobject read a different number of cards");
            return;
        }
        // Reports the time the script printed, not the wall time of the process.
        state.SetIterationTime(pythonSeconds);
    }
    // Our parser over the same bytes, timed the same way, for the ratio in this run.
    constexpr int Passes = 5;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Passes; ++i) {
        benchmark::DoNotOptimize(parseAll());
    }
    // The mean of one pass: 2.5e9 ns over five passes gives 0.5 s, and 4 s for Python would then
    // be a speedup of 8.
    const double ourSeconds = timer.nsecsElapsed() / 1e9 / Passes;
    state.counters["vobject_ms"] = pythonSeconds * 1000;
    state.counters["ours_ms"] = ourSeconds * 1000;
    state.counters["speedup"] = pythonSeconds / ourSeconds;
    state.SetItemsProcessed(state.iterations() * CardCount);
}
// The fixed count stops the library from choosing its own number of script runs.
BENCHMARK(BM_PythonVobjectSameFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
