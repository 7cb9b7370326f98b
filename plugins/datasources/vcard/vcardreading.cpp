// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardreading.h"

#include "vcardfilewriter.h"
#include "vcardmemory.h"
#include "vcardnaming.h"

#include "vcardparser.h"

VCardReading VCardReading::read(const VCardFolders::Listing &listing, const QHash<QString, VCardSnapshot::Signature> &known,
                                qint64 memoryLimit, const std::atomic<bool> &cancelled)
{
    qint64 taken = 0;
    VCardReading reading;
    reading.listing = listing;
    reading.known = known;
    VCardFileWriter::removeAbandoned(reading.listing.abandoned);
    for (const QString &path : qAsConst(reading.listing.files)) {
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
            reading.present.insert(path);
            if (*knownVersion == signature) {
                continue;
            }
        }
        const VCardSnapshot snapshot = VCardSnapshot::read(path);
        if (!snapshot.error.isEmpty()) {
            // A new file gone since the listing is no failure.
            const VCardSnapshot::Signature current = wasRead ? signature : VCardSnapshot::signatureOf(path);
            if (current.size >= 0) {
                reading.failures.append({path, current, snapshot.error});
            }
            continue;
        }
        // Counted before it is split, which would cost more than the file itself; a file
        // of one card costs no more, and may be held in less (VCardHeldText).
        const int counted = VCardMemory::countCards(snapshot.data);
        const qint64 estimate = VCardMemory::cost(snapshot.data.size(), counted);
        if (counted > 1 && taken + estimate > memoryLimit) {
            reading.overLimit.append({path, snapshot.signature, counted, estimate});
            continue;
        }
        // The cards keep what they need of the file's bytes.
        File file{path, snapshot.signature, {}, {}, {}, 0};
        // Held as the index holds them, so that no photo waits here for the other files to be read.
        file.cards = VCardHeldText::held(VCardParser::cardTexts(snapshot.data, &file.problems));
        file.cost = VCardMemory::cost(file.cards);
        if (taken + file.cost > memoryLimit) {
            reading.overLimit.append({path, snapshot.signature, int(file.cards.size()), file.cost});
            continue;
        }
        taken += file.cost;
        file.uids.reserve(file.cards.size());
        for (const VCardHeldText &card : qAsConst(file.cards)) {
            file.uids.append(VCardNaming::uid(card.text()));
        }
        reading.files.append(std::move(file));
    }
    reading.complete = true;
    return reading;
}
