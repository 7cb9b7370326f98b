#ifndef VCARDINDEX_H
#define VCARDINDEX_H

#include "vcardfolders.h"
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
 * is complete, names the cards of every collection the change touched (VCardNaming) and
 * tells which contacts that added, changed and removed. A card that keeps its URI, its
 * text and its file keeps its contact object.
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
        QByteArray text;    ///< from BEGIN:VCARD to the line break after END:VCARD
        QString uri;        ///< empty until named
        QString contentUid; ///< the UID it is named by without having one; else empty
        Orvel::AbstractContact::Ptr contact;
        QString uid;        ///< read ahead of naming, when uidRead, and dropped once named
        bool uidRead = false;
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
     * them, read ahead so that naming need not.
     */
    void install(const QString &path, const VCardSnapshot::Signature &signature, const QVector<QByteArray> &cards,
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
    /** The files of one collection, by their names. */
    using Collection = QHash<QString, File>;
    /** A card whose URI was given up by a change, until a card takes it up again. */
    struct Released {
        QByteArray text;
        QString fileName; ///< in the collection its URI names
        Orvel::AbstractContact::Ptr contact;
    };

    const File *file(const QString &path) const;
    /** The collection part of the URIs of the collection of path @p collection. */
    QString uriCollection(const QString &collection) const;
    void retire(const QString &collection, Collection::iterator file);
    void nameCollection(const QString &collection, Changes *changes);

    const VCardFolders m_folders;
    VCardStore *const m_store;
    QHash<QString, Collection> m_collections;
    int m_fileCount = 0;
    qint64 m_cost = 0;
    QMap<QString, Orvel::AbstractContact::Ptr> m_contacts;
    // The change of files not yet settled:
    QSet<QString> m_touched; ///< collections
    QHash<QString, Released> m_released;
};

#endif
