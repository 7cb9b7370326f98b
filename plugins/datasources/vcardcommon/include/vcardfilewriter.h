// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDFILEWRITER_H
#define VCARDFILEWRITER_H

#include "vcardsnapshot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

/**
 * Writes, replaces and removes vCard files beside other programs that write them too.
 *
 * Content is written into a hidden file of the same folder and moved into place, so a
 * reader never sees half a file. A replacement or removal goes ahead only while the file
 * still holds exactly what it was based on: its content is compared immediately before
 * the file is exchanged for the new one, and the file taken out is compared once more
 * afterwards. Should another program have put a new version in place in between, that
 * version is put back, and so is any version it wrote while that happened.
 *
 * What cannot be caught: a program that writes into the file in place (instead of
 * replacing it) after the last comparison, or one that read the file before the
 * replacement and writes its own version afterwards (which then undoes this change, and
 * loses none of its own). On file systems that cannot exchange two files, the file is
 * compared immediately before it is replaced, leaving the time of one system call open.
 *
 * The hidden files carry a mark of this writer, the machine's name and the writing
 * process's number, so that the files of a process killed in the middle of a write are
 * recognised and removed by the next listing on the same machine, and no other file is.
 *
 * Each function logs why it failed.
 */
class VCardFileWriter
{
public:
    VCardFileWriter() = delete;

    /** Writes @p data as the new file @p path, readable by its owner only; false when @p path exists. */
    static bool create(const QString &path, const QByteArray &data, VCardSnapshot::Signature *written);
    /** Replaces @p path, which held @p expected, by @p data with the same permissions; false when it changed. */
    static bool replace(const QString &path, const QByteArray &data, const VCardSnapshot &expected,
                        VCardSnapshot::Signature *written);
    /** One file of writeAll(): a new file when @p expected read none, else a replacement of what it read. */
    struct Write {
        QString path;
        QByteArray data;
        VCardSnapshot expected;
    };
    /**
     * Writes each of @p writes as create() or replace() does, waiting for the disk once for
     * all rather than for each file in turn: all contents are sent to the disk together and
     * are on it before the first file is put in place, and each folder is synced once after
     * the last. Each file holds its old or its new content, also after a crash. Keeps a file
     * open per write. Whether each was written, in order.
     */
    static QVector<bool> writeAll(const QVector<Write> &writes);

    /** Removes @p path, which held @p expected; false when it changed. */
    static bool remove(const QString &path, const VCardSnapshot &expected);

    /** Creates folder @p path and the folders above it that are missing; true when it exists. */
    static bool createFolder(const QString &path);

    /** Whether @p fileName is a hidden file this class wrote on this machine, whose process has ended. */
    static bool isAbandoned(const QString &fileName);
    /** Removes the hidden files @p paths, found abandoned by isAbandoned(). */
    static void removeAbandoned(const QStringList &paths);
};

#endif
