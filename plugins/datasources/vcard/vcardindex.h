// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDINDEX_H
#define VCARDINDEX_H

#include "vcardfolders.h"
#include "vcardheldtext.h"
#include "vcardsnapshot.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class VCardStore;

/**
 * The cards of the vCard folders as last read: by collection (the folder holding the
 * files), by file and by URI. It takes in what files hold now and, once a change of files
 * is complete, names the cards the change touched (VCardNaming) and tells which contacts
 * that added, changed and removed. A card that keeps its URI, its text and its file keeps
 * its contact object. When every card a change took in or gave up is named by a UID no
 * other card of its collection carries, or alone in its file by the file, no other card's
 * URI can change: only the files taken in are named, so that saving one card costs the
 * same in a collection of any size. Else the whole collection is named again.
 *
 * A copy shares the cards until either changes (Qt's implicit sharing), so that a worker
 * thread can take a reading into a copy while this one goes on serving, and the copy can
 * then take its place: the contacts are made on the worker.
 *
 * Files are given by their paths, but kept by their names under their collection's path,
 * which all the files and contacts of a collection share. A collection is named in URIs
 * as the configured places name it (VCardFolders::collectionName()).
 */
class VCardIndex
{
public:
    /** One card of a file. */
    struct Card {
        VCardHeldText text; ///< from BEGIN:VCARD to the line break after END:VCARD, as VCardHeldText holds it
        QString uid;        ///< as VCardNaming::uid() reads it; empty when it has none
        QString uri;        ///< empty until named
        QString contentUid; ///< the UID it is named by without having one; else empty
        Orvel::AbstractContact::Ptr contact;
    };
    /** Where the card of one URI is. */
    struct Location {
        QString path;
        int position = 0;
    };
    /** What a change of files announces, in this order. */
    struct Changes {
        QStringList removed;
        QVector<QPair<QString, Orvel::AbstractContact::Ptr>> changed;
        QVector<QPair<QString, Orvel::AbstractContact::Ptr>> added;
    };

    /** An empty index of the files of @p folders, whose contacts write their changes through @p store. */
    VCardIndex(const VCardFolders &folders, VCardStore *store);

    QMap<QString, Orvel::AbstractContact::Ptr> contacts() const;
    /** The number of files read. */
    int fileCount() const;
    /** Whether @p path was read, and in @p signature the version read. */
    bool hasFile(const QString &path, VCardSnapshot::Signature *signature = nullptr) const;
    /** The version read of every file, by path. */
    QHash<QString, VCardSnapshot::Signature> signatures() const;
    /** The cards of file @p path, in file order; none when it was not read. */
    QVector<Card> cards(const QString &path) const;
    /** What the cards of every file read are counted to take (VCardMemory). */
    qint64 cost() const;
    /** What the cards of file @p path are counted to take; 0 when it was not read. */
    qint64 cost(const QString &path) const;
    /** The URI a card of UID @p uid has in the collection of path @p collection. */
    QString uriForUid(const QString &collection, const QString &uid) const;
    /** Whether a card has the URI @p uri, and in @p location where it is. */
    bool find(const QString &uri, Location *location = nullptr) const;

    /**
     * Takes the cards of texts @p cards, read from the version @p signature of @p path, as
     * what the file holds. @p uids, when given, are their UIDs as VCardNaming::uid() reads
     * them, read with the files so that they are not read again.
     */
    void install(const QString &path, const VCardSnapshot::Signature &signature, const QVector<QByteArray> &cards,
                 const QStringList &uids = QStringList());
    /** Takes the cards @p cards, held as VCardHeldText::held() holds them, as install() does their texts. */
    void install(const QString &path, const VCardSnapshot::Signature &signature, const QVector<VCardHeldText> &cards,
                 const QStringList &uids = QStringList());
    /** Forgets @p path, gone. */
    void retire(const QString &path);
    /** Forgets every file but those of @p present. */
    void retireAllBut(const QSet<QString> &present);
    /** Completes the change of files since the last call: names the cards it touched, and tells what to announce. */
    Changes settle();

private:
    struct File {
        VCardSnapshot::Signature signature;
        QVector<Card> cards;
        qint64 cost = 0;
    };
    /** Files by their names. */
    using Files = QHash<QString, File>;
    /** The files of one collection, and how many of its cards carry each UID. */
    struct Collection {
        Files files;
        QHash<QString, int> uidCounts;
    };
    /** What the change of files not yet settled did to one collection. */
    struct Touched {
        QSet<QString> installed; ///< the names of the files taken in
        /** Whether each card it took in or gave up names itself alone (isNamedAlone()). */
        bool namedAlone = true;
    };
    /** A card whose URI was given up by a change, until a card takes it up again. */
    struct Released {
        VCardHeldText text;
        QString fileName; ///< in the collection its URI names
        Orvel::AbstractContact::Ptr contact;
    };

    const File *file(const QString &path) const;
    /** The collection part of the URIs of the collection of path @p collection. */
    QString uriCollection(const QString &collection) const;
    void retire(const QString &collection, Files::iterator file);
    /**
     * Whether a card of UID @p uid, @p alone in its file, is named by its UID or its file
     * whatever the other cards of @p collection are, and no other card's URI depends on it.
     */
    static bool isNamedAlone(const Collection &collection, const QString &uid, bool alone);
    /** Names the cards of the files @p fileNames of @p collection, or of all its files when null. */
    void nameCollection(const QString &collection, const QSet<QString> *fileNames, Changes *changes);

    // Not const: a worker fills a copy of the index that then takes this one's place.
    VCardFolders m_folders;
    VCardStore *m_store;
    QHash<QString, Collection> m_collections;
    int m_fileCount = 0;
    qint64 m_cost = 0;
    QMap<QString, Orvel::AbstractContact::Ptr> m_contacts;
    // The change of files not yet settled:
    QHash<QString, Touched> m_touched; ///< by collection
    QHash<QString, Released> m_released;
};

#endif
