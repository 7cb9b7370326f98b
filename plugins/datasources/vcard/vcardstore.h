// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDSTORE_H
#define VCARDSTORE_H

#include "vcardeditor.h"
#include "vcardfolderindex.h"
#include "vcardfolders.h"
#include "vcardindex.h"
#include "vcardscanner.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QMap>
#include <QObject>

/**
 * The contacts of the vCard data source, read from the configured folders and kept up to
 * date, and the changes the source makes to them.
 *
 * It ties together the index of the cards read (VCardIndex), the listing and watching of
 * the folders that fills it (VCardScanner) and the changes written to the files
 * (VCardEditor). VCardNaming tells which card has which URI.
 *
 * A program that needs only a few contacts may select them before the first listing,
 * which then reads only their files, found in the folder index (VCardFolderIndex). When
 * the index cannot serve, the listing reads every file and the index is written anew.
 */
class VCardStore : public QObject
{
    Q_OBJECT
public:
    using Watching = VCardScanner::Watching;

    VCardStore(const VCardFolders &folders, Watching watching, QObject *parent = nullptr);
    ~VCardStore() override;

    /** Sets the most memory the cards may take (VCardScanner::setMemoryLimit()); before start(). */
    void setMemoryLimit(qint64 bytes);
    /** The URIs of the cards of the file @p path from the folder index (Orvel::ContactSelection::contactsInFile()); before start(). */
    bool contactsInFile(const QString &path, QStringList *uris);
    /** Makes the first listing read only the files of the cards of @p uris, when the folder index serves; before start(). */
    bool selectContacts(const QStringList &uris);
    /** Schedules the first listing, once. */
    void start();
    bool isLoaded() const;
    QMap<QString, Orvel::AbstractContact::Ptr> contacts() const;

    // The changes of the source, made as VCardEditor describes them.
    bool addContact(const QVariantMap &properties);
    bool deleteContact(const QString &uri);
    bool writeProperty(const QString &uri, const QString &key, const QVariant &value);

Q_SIGNALS:
    void loaded(bool success);
    void contactAdded(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactChanged(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactRemoved(const QString &contactUri);
    /** A rescan announced its changes; the first follows the setup of the watches. */
    void rescanned();

private:
    /** Whether the folder index is current, reading it on the first call. */
    bool hasCurrentFolderIndex();
    void saveFolderIndex(bool loaded);

    enum class FolderIndexState { Unread, Current, Outdated };

    VCardFolderIndex m_folderIndex;
    FolderIndexState m_folderIndexState = FolderIndexState::Unread;
    VCardIndex m_index;
    VCardScanner m_scanner;
    VCardEditor m_editor;
};

#endif
