// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDEDITOR_H
#define VCARDEDITOR_H

#include "vcardfolders.h"
#include "vcardsnapshot.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

class VCardIndex;
class VCardScanner;

/**
 * The vCard source's own changes to its files: new cards, deleted cards and changed
 * properties. Each finds its card through the index and in its file as it is right now,
 * builds the file's new content and has VCardFileWriter put it in place, only into files
 * inside the folders; the scanner takes what was written in and announces it at once.
 * Each logs why it failed.
 */
class VCardEditor
{
public:
    /** Changes the files of @p folders, whose cards @p scanner reads into @p index. */
    VCardEditor(const VCardFolders &folders, const VCardIndex *index, VCardScanner *scanner);

    /**
     * Writes a new vCard 4.0 file, readable by its owner only, into the first folder: into
     * its collection named by the property "collection", else into its first
     * collection by name, and only when it has none into the folder itself. The card's UID
     * is the property "uid", else a fresh one. Refuses an unknown collection and a UID the
     * collection already has.
     */
    bool addContact(const QVariantMap &properties);
    /** Removes the card @p uri names: its file, or the card from a file of several. */
    bool deleteContact(const QString &uri);
    /** Replaces the property @p key of the card @p uri, keeping the rest of the file as it was. */
    bool writeProperty(const QString &uri, const QString &key, const QVariant &value);

private:
    /** A card located for a change, in its file as read right now. */
    struct Located {
        QString path;
        VCardSnapshot snapshot;
        int position = -1;
        int offset = -1;
        QByteArray text; ///< the card's whole text, at offset in the snapshot
    };

    /** Finds the card @p uri, looking again after a rescan when it is not where it was; warns when not found. */
    bool locate(const QString &uri, Located *located);
    /** Finds the card @p uri where the last reading saw it; else false, with @p reason. */
    bool find(const QString &uri, Located *located, QString *reason);
    /** Replaces the located card's file by @p data. */
    bool replaceFile(const Located &located, const QByteArray &data);

    VCardFolders const m_folders;
    const VCardIndex *const m_index;
    VCardScanner *const m_scanner;
};

#endif
