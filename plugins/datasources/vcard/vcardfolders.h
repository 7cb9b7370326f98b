// SPDX-License-Identifier: LGPL-2.1-or-later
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
    /** The folder read when the environment names none: "contacts" in the generic data location. */
    static QString defaultFolder();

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

    /**
     * The name of the folder @p folder (a canonical path) in contact URIs, the same wherever
     * the configured places lie: the name of the configured folder it is or lies in, then
     * its own name when it is a collection of that folder, as {"contacts", "work"}. The
     * folder of a configured file is named like a configured folder without collections;
     * the root folder's name is "/". Configured folders of the same name are told apart by
     * their order: the second takes "-2" after the name, the third "-3", and so on, skipping
     * names taken by folders before them. Where several configured places reach @p folder,
     * the first names it. Empty when @p folder lies in no configured place.
     */
    QStringList collectionName(const QString &folder) const;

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
    /** A folder that collectionName() names from. */
    struct NamedFolder {
        QString path;
        QString name;
        bool withCollections = false;
    };
    /** The folders of the configured places, in their order, each once, with their names. */
    QVector<NamedFolder> namedFolders() const;

    QStringList m_entries;
};

#endif
