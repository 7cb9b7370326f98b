#ifndef LUMOPEOPLE_CONTACTFOLDERS_H
#define LUMOPEOPLE_CONTACTFOLDERS_H

#include <QStringList>

/**
 * The places the vCard data source reads, as its users configure them: the entries of
 * LUMOPEOPLE_VCARD_PATH, else the "contacts" folder of the generic data location. The
 * tool reads them to tell where a new contact goes and why an address book is empty.
 */
class ContactFolders
{
public:
    ContactFolders() = delete;

    /** The configured folders and files, as absolute clean paths. */
    static QStringList entries();
    /** $XDG_DATA_HOME/contacts, the folder read when LUMOPEOPLE_VCARD_PATH is not set. */
    static QString defaultFolder();
    /** The first configured entry that is not a .vcf file, where new contacts go; empty when there is none. */
    static QString contactFolder();
    /** The collections of @p folder: its sub-folders that are not hidden, ordered by name. */
    static QStringList collections(const QString &folder);
    /** One line saying why no contact was read: no folder exists, or the existing ones hold no card. */
    static QString emptyStateText();

    static const QString PathVariable; ///< "LUMOPEOPLE_VCARD_PATH"
};

#endif
