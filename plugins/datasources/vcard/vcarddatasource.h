// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDDATASOURCE_H
#define VCARDDATASOURCE_H

#include "vcardfolders.h"

#include <LumoPeopleBackend/basepersonsdatasourcev2.h>
#include <LumoPeopleBackend/contactselection.h>
#include <LumoPeopleBackend/contacturimigration.h>
#include <LumoPeopleBackend/newcontactplace.h>
#include <LumoPeopleBackend/sourcedescription.h>

class VCardStore;

/**
 * The data source of vCard files: a vdir (folders of collections holding one .vcf file
 * per contact) or exported .vcf files of many cards. Its contacts are editable; see
 * VCardUri and VCardNaming for their URIs and VCardFolders for where it reads. As a
 * one-shot source, or with LUMOPEOPLE_VCARD_WATCH=0 in the environment, it reads the
 * files once and follows no changes but its own, as a program that lists and exits wants.
 * New contacts go into the first configured folder, in the collection their "collection"
 * property names.
 *
 * Earlier versions named collections by their absolute paths; such URIs, stored with
 * merges, are moved to the current form while the folder is still where they name it.
 *
 * A program that needs a few contacts can select them before they are listed; the source
 * then reads only their files, found in an index of its folders kept in the user's cache
 * (VCardFolderIndex), as long as that index is current.
 */
class VCardDataSource : public Orvel::BasePersonsDataSourceV2,
                        public Orvel::ContactUriMigration,
                        public Orvel::ContactSelection,
                        public Orvel::SourceDescription,
                        public Orvel::NewContactPlace
{
    Q_OBJECT
    Q_INTERFACES(Orvel::ContactUriMigration Orvel::ContactSelection Orvel::SourceDescription Orvel::NewContactPlace)
public:
    VCardDataSource(QObject *parent, const QVariantList &args);
    ~VCardDataSource() override;

    /** "vcard" */
    QString dataSourceId() const override;
    bool addContact(const QVariantMap &properties) override;
    bool deleteContact(const QString &uri) override;
    QString currentContactUri(const QString &storedUri) const override;
    bool contactsInFile(const QString &canonicalPath, QStringList *uris) override;
    bool selectContacts(const QStringList &uris) override;

    /** LUMOPEOPLE_VCARD_PATH */
    QVector<Setting> settings() const override;
    /** That no configured place exists, or that those existing hold no card. */
    QString emptyStateText() override;
    /** "the contact folder" */
    QString newContactDestination() const override;
    QString logCategory() const override;
    /** True: its warnings are about single cards. */
    bool warnsPerContact() const override;

    /** The first configured folder. */
    QString newContactPlace() const override;
    /** The sub-folders of that folder that are not hidden, by name. */
    QStringList newContactCollections() const override;
    /** That a configured folder is missing: only the default folder is made. */
    QString newContactRefusal() const override;

protected:
    Orvel::AllContactsMonitor *createAllContactsMonitor() override;

private:
    const VCardFolders m_folders;
    VCardStore *const m_store;
};

#endif
