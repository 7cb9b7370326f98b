// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDFOLDERINDEX_H
#define VCARDFOLDERINDEX_H

#include "vcardfolders.h"
#include "vcardsnapshot.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class VCardIndex;

/**
 * What the vCard folders held when they were last read in full, kept on disk between
 * processes: every folder and file with the version read, and the URIs of the cards of
 * every file. A program that needs a few contacts finds their files here and reads only
 * those, instead of every file of the folders.
 *
 * It is a cache in the user's cache location, one file per set of configured places. It
 * counts only while it is current: the configured places still lead to the same folders,
 * and no folder and no file has changed (size, modification and status change times in
 * nanoseconds, inode and device), which one pass of status calls proves. Creating,
 * removing or renaming a file changes its folder; writing into one changes the file. A
 * missing, damaged or outdated index file is ignored.
 *
 * The warnings the reading gave about files it read only in part are kept with them, so
 * that a program reading a few files can give them as a reading of all would.
 *
 * A card is selectable when reading its file alone names it as reading every file does
 * (VCardNaming): it has a UID no other card of its collection carries, or it has none and
 * is alone in its file. Any other card is named by the cards around it.
 */
class VCardFolderIndex
{
public:
    explicit VCardFolderIndex(const VCardFolders &folders);

    /** The index file of the configured places: $XDG_CACHE_HOME/lumopeople/vcard/<hash of the places>.index. */
    QString filePath() const;

    /** Reads the index file; false when there is none, or it is damaged, outdated or of other places. */
    bool load();

    /**
     * Takes what @p index holds, with the @p warnings given while reading it (the lines
     * logged, by path), as the state of the folders, and writes it to the index file;
     * false when the folders could not be shown to hold just that (some of their files
     * were not read, or they changed meanwhile) or the file could not be written.
     */
    bool save(const VCardIndex &index, const QHash<QString, QString> &warnings);

    /** The URIs of the cards of the file @p path, in file order; false when it is no file of the folders. */
    bool urisInFile(const QString &path, QStringList *uris) const;

    /**
     * In @p files the paths of the files holding the cards of @p uris; URIs of no card are
     * left out. False when one of the cards is not selectable.
     */
    bool filesOf(const QStringList &uris, QStringList *files) const;

    /** The warnings given about the files and folders other than @p files, as they were logged. */
    QStringList warningsBeside(const QStringList &files) const;

private:
    struct Card {
        QByteArray uri; ///< UTF-8
        bool selectable = false;
    };
    struct File {
        QByteArray name; ///< as the file system spells it
        VCardSnapshot::Signature signature;
        QVector<Card> cards;
    };
    struct Folder {
        QString path;
        VCardSnapshot::Signature signature;
        QVector<File> files;
    };

    /** The canonical paths of the configured places now, empty for those missing. */
    QStringList canonicalEntries() const;
    /** Whether every folder and file is as it was read. */
    bool isCurrent() const;
    /** Whether @p folder and its files from @p begin to @p end are as they were read. */
    static bool isCurrent(const Folder &folder, int begin, int end);
    QByteArray serialized() const;
    bool parse(const QByteArray &data);

    const VCardFolders m_folders;
    QStringList m_canonicalEntries;
    QVector<Folder> m_folderStates;
    QHash<QString, QString> m_warnings;
};

#endif
