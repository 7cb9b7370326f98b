#ifndef VCARDFOLDERS_H
#define VCARDFOLDERS_H

#include <QStringList>

/**
 * The places the vCard data source reads: folders and single .vcf files.
 *
 * They come from LUMOPEOPLE_VCARD_PATH (colon-separated), else the "contacts" folder of
 * the generic data location. A folder holds .vcf files directly and in collections, its
 * subfolders; hidden entries and files without the .vcf extension are ignored.
 */
class VCardFolders
{
public:
    /** What a listing found. */
    struct Listing {
        QStringList files;      ///< every .vcf file to read
        QStringList folders;    ///< every folder to watch for entries coming and going
        QStringList unreadable; ///< folders that exist but cannot be listed
    };

    explicit VCardFolders(const QStringList &entries);
    /** The places named by the environment, or the default folder. */
    static VCardFolders fromEnvironment();

    /** The configured places, as absolute clean paths. */
    QStringList entries() const;
    /** The first configured place that is not a .vcf file, where new contacts go; empty when there is none. */
    QString firstFolder() const;
    Listing list() const;

    /**
     * Whether @p path is a .vcf file inside the configured places: absolute, clean, not
     * hidden, and, with every symbolic link resolved, still inside a configured folder
     * (or a configured file itself). Only such files are ever read, changed or removed.
     */
    bool contains(const QString &path) const;

    static bool isVCardFileName(const QString &fileName);

    static const QLatin1String PathVariable;

private:
    QStringList m_entries;
};

#endif
