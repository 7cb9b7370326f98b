// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDSNAPSHOT_H
#define VCARDSNAPSHOT_H

#include <QByteArray>
#include <QString>

struct stat;

/** What one vCard file held at one moment, or why it could not be read. */
class VCardSnapshot
{
public:
    /** What identifies one version of a file without reading it. */
    struct Signature {
        qint64 size = -1; ///< -1: no such file
        qint64 modified = 0;
        qint64 changed = 0;
        quint64 inode = 0;
        quint64 device = 0;

        /** Whether @p other is the same file, unchanged since this was taken. */
        bool operator==(const Signature &other) const;
        bool operator!=(const Signature &other) const;
        /** Whether @p other is the same file with the same content, though renamed or re-linked since. */
        bool sameContentAs(const Signature &other) const;
    };

    Signature signature;
    QByteArray data;
    QString error;  ///< empty when data is sound
    uint mode = 0;  ///< the file's permission bits

    /**
     * Reads @p path, which must be a plain file: a symbolic link is refused, so that a
     * file swapped for a link is never followed out of the folders.
     */
    static VCardSnapshot read(const QString &path);
    /** The signature of @p path, without following a symbolic link; size -1 when there is no such file. */
    static Signature signatureOf(const QString &path);
    static Signature signatureOf(const struct stat &status);
};

#endif
