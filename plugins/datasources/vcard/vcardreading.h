// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDREADING_H
#define VCARDREADING_H

#include "vcardfolders.h"
#include "vcardheldtext.h"
#include "vcardsnapshot.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

/**
 * What the vCard folders hold compared with the versions of their files read before:
 * the files that are new or changed, read and split into cards, and the known files that
 * are still there. Made from the file system alone, without the index, so that it can be
 * made on any thread while the index goes on serving contacts.
 */
class VCardReading
{
public:
    /** A file new or changed since its known version. */
    struct File {
        QString path;
        VCardSnapshot::Signature signature; ///< the version read
        QVector<VCardHeldText> cards;
        QStringList uids;     ///< of the cards, as VCardNaming::uid() reads them
        QStringList problems; ///< where the file is not sound; the sound cards are still there
        qint64 cost = 0;      ///< what its cards are counted to take (VCardMemory)
    };
    /** A file not read as its cards would take more memory than the limit leaves. */
    struct OverLimit {
        QString path;
        VCardSnapshot::Signature signature;
        int cards = 0;
        qint64 cost = 0;
    };
    /** A file that could not be read. */
    struct Failure {
        QString path;
        VCardSnapshot::Signature signature;
        QString error;
    };

    /**
     * Reads every file of @p listing whose version is not the one in @p known, as long as
     * the cards read take at most @p memoryLimit together (VCardMemory); a file that would
     * take more is not split into cards, but listed in overLimit. Stops early, with an
     * incomplete reading, once @p cancelled is set.
     */
    static VCardReading read(const VCardFolders::Listing &listing, const QHash<QString, VCardSnapshot::Signature> &known,
                             qint64 memoryLimit, const std::atomic<bool> &cancelled);

    VCardFolders::Listing listing;
    /** The versions the reading compared with. */
    QHash<QString, VCardSnapshot::Signature> known;
    QVector<File> files;
    QVector<Failure> failures;
    QVector<OverLimit> overLimit;
    /** The known files still there, changed or not. */
    QSet<QString> present;
    bool complete = false;
};

#endif
