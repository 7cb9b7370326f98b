#ifndef VCARDFOLDERS_H
#define VCARDFOLDERS_H

#include <QStringList>
#include <QVector>

/**
 * The places the vCard data source reads: folders and single .vcf files.
 *
 * They come from LUMOPEOPLE_VCARD_PATH (colon-separated), else the "contacts" folder of
 * the generic data location. A folder holds .vcf files directly and in collections, its
 * subfolders; hidden entries, symbolic links inside a folder and files without the .vcf
 * extension are ignored. Every path this class gives out is canonical (absolute, every
 * symbolic link resolved), so the same folder reached through a link, a trailing slash,
 * "." or ".." gives the same paths.
 */
class VCardFolders
{
public:
    /** What a listing found, in canonical paths. */
    struct Listing {
        QStringList files;      ///< every .vcf file to read
        QStringList folders;    ///< every folder to watch for entries coming and going
        QStringList unreadable; ///< folders that exist but cannot be listed
        QStringList abandoned;  ///< hidden files of writes whose process was killed
    };

    explicit VCardFolders(const QStringList &entries);
    /** The places named by the environment, or the default folder. */
    static VCardFolders fromEnvironment();

    /** The configured places, as absolute paths. */
    QStringList entries() const;
    /** The first configured place that is not a .vcf file, where new contacts go; empty when there is none. */
    QString firstFolder() const;
    Listing list() const;
    /** The canonical paths of the collections of @p folder (a canonical path), sorted by name. */
    static QStringList collections(const QString &folder);

    /**
     * Whether @p path is a canonical path of a .vcf file inside the configured places, not
     * hidden, directly in a configured folder or one of its collections, or a configured
     * file itself. Only such files are ever read, changed or removed.
     */
    bool contains(const QString &path) const;

    static bool isVCardFileName(const QString &fileName);
    /** The canonical form of @p path; empty when it does not exist. */
    static QString canonical(const QString &path);

    static const QLatin1String PathVariable;

private:
    struct Root {
        QString path;
        bool file = false;
    };
    /** The configured places that exist, canonical, each once. */
    QVector<Root> roots() const;

    QStringList m_entries;
};

#endif
