/*
 * Sorts the listed files by comparing signatures: a known file with the same one is only noted as
 * present, a new or changed one is read and split into cards, and one that fails to read is
 * recorded with its error.
 */
#include "vcardreading.h"

#include "vcardfilewriter.h"
#include "vcardnaming.h"

#include "format/vcardparser.h"

VCardReading VCardReading::read(const VCardFolders::Listing &listing, const QHash<QString, VCardSnapshot::Signature> &known,
                                const std::atomic<bool> &cancelled)
{
    VCardReading reading;
    reading.listing = listing;
    reading.known = known;
    VCardFileWriter::removeAbandoned(reading.listing.abandoned);
    for (const QString &path : qAsConst(reading.listing.files)) {
        // present then lacks the files not reached, so a file missing from it counts as gone only
        // in a complete reading.
        if (cancelled) {
            return reading;
        }
        const auto knownVersion = known.constFind(path);
        const bool wasRead = knownVersion != known.cend();
        VCardSnapshot::Signature signature;
        if (wasRead) {
            signature = VCardSnapshot::signatureOf(path);
            if (signature.size < 0) {
                // Gone since the listing.
                continue;
            }
            // Noted before the read, so that a known file that fails to read is not taken for
            // gone.
            reading.present.insert(path);
            if (*knownVersion == signature) {
                continue;
            }
        }
        const VCardSnapshot snapshot = VCardSnapshot::read(path);
        // The signature goes with the failure, so that a caller can warn once per version.
        if (!snapshot.error.isEmpty()) {
            // A new file gone since the listing is no failure.
            const VCardSnapshot::Signature current = wasRead ? signature : VCardSnapshot::signatureOf(path);
            if (current.size >= 0) {
                reading.failures.append({path, current, snapshot.error});
            }
            continue;
        }
        // The cards keep what they need of the file's bytes.
        File file{path, snapshot.signature, {}, {}, {}};
        file.cards = VCardParser::cardTexts(snapshot.data, &file.problems);
        // One UID per card in the same order, as VCardIndex::install() expects.
        file.uids.reserve(file.cards.size());
        for (const QByteArray &card : qAsConst(file.cards)) {
            file.uids.append(VCardNaming::uid(card));
        }
        reading.files.append(std::move(file));
    }
    reading.complete = true;
    return reading;
}
