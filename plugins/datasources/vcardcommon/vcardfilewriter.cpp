// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardfilewriter.h"

#include "vcardlogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint OwnerOnly = 0600;
// Enough for a program rewriting a file in a loop; past them its latest version is kept aside.
constexpr int MaximumRestores = 8;
constexpr int TemporaryNameAttempts = 16;
const QLatin1String TemporarySuffix(".tmp");
// Only this writer names files so: what a listing removes is never another program's.
const QLatin1String TemporaryMarker(".lumopeople-");

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

/** This machine's name as it stands in the hidden files, percent-encoded so that it cannot run into the fields around it. */
QString hostField()
{
    static const QString host = QString::fromLatin1(QUrl::toPercentEncoding(QSysInfo::machineHostName()));
    return host;
}

/**
 * A hidden name beside @p path, ".<name>.lumopeople-<host>-<process>-<random>.tmp": the
 * folder listing ignores it, and the host and process tell whose write left it.
 */
QString temporaryPathFor(const QString &path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1String("/.") + info.fileName() + TemporaryMarker + hostField() + QLatin1Char('-')
        + QString::number(::getpid()) + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate64(), 36)
        + TemporarySuffix;
}

/** Whether the file system knows no such rename flag. */
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

/** Whether @p path is, unchanged, the file @p expected read: its content first, then, as late as can be, its status. */
bool unchanged(const QString &path, const VCardSnapshot &expected)
{
    const VCardSnapshot now = VCardSnapshot::read(path);
    return now.error.isEmpty() && now.data == expected.data && VCardSnapshot::signatureOf(path) == expected.signature;
}

/**
 * Whether @p path, where an exchange just moved it, is the file @p expected read. Its
 * status alone, the quickest check, while the new file is already in place: a file of
 * the same inode, size and modification time is the same file, unchanged.
 */
bool movedUnchanged(const QString &path, const VCardSnapshot &expected)
{
    return VCardSnapshot::signatureOf(path).sameContentAs(expected.signature);
}

/** A hidden file beside its destination holding the new content, removed unless taken. */
class TemporaryFile
{
public:
    explicit TemporaryFile(const QString &destination)
    {
        for (int attempt = 0; attempt < TemporaryNameAttempts && m_handle < 0; ++attempt) {
            m_path = temporaryPathFor(destination);
            m_handle = ::open(encoded(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, OwnerOnly);
            if (m_handle < 0 && errno != EEXIST) {
                break;
            }
        }
        if (m_handle < 0) {
            m_error = systemError();
        }
    }
    ~TemporaryFile()
    {
        if (m_handle >= 0) {
            ::close(m_handle);
        }
        if (!m_taken) {
            ::unlink(encoded(m_path).constData());
        }
    }
    Q_DISABLE_COPY(TemporaryFile)

    /** Writes @p data with permissions @p mode, through to the disk unless it is to be synced later. */
    bool write(const QByteArray &data, uint mode, bool syncNow = true)
    {
        if (m_handle < 0) {
            return false;
        }
        qint64 total = 0;
        while (total < data.size()) {
            const ssize_t count = ::write(m_handle, data.constData() + total, size_t(data.size() - total));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                m_error = systemError();
                return false;
            }
            total += count;
        }
        // Set explicitly: the process's umask must not take the owner's own rights away.
        if (::fchmod(m_handle, mode) != 0) {
            m_error = systemError();
            return false;
        }
        return !syncNow || sync();
    }

    /** Starts writing the content to the disk, so that the files synced together are written together. */
    void startSync()
    {
        ::sync_file_range(m_handle, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

    /** Waits until the content is on the disk. */
    bool sync()
    {
        if (::fdatasync(m_handle) != 0) {
            m_error = systemError();
            return false;
        }
        return true;
    }

    QString path() const
    {
        return m_path;
    }
    QString error() const
    {
        return m_error;
    }
    /** The file's signature now, wherever it was moved. */
    VCardSnapshot::Signature signature() const
    {
        struct stat status;
        return ::fstat(m_handle, &status) == 0 ? VCardSnapshot::signatureOf(status) : VCardSnapshot::Signature();
    }
    quint64 inode() const
    {
        return signature().inode;
    }
    /** The file was moved into place; its name is no longer ours to remove. */
    void taken()
    {
        m_taken = true;
    }

private:
    QString m_path;
    QString m_error;
    int m_handle = -1;
    bool m_taken = false;
};

int exchange(const QString &from, const QString &to, unsigned int flags)
{
    return ::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), flags);
}

void warnChanged(const QString &path)
{
    qCWarning(LUMO_PEOPLE_VCARD) << "Not writing" << path << ": another program changed it meanwhile";
}

/**
 * After an exchange brought a version of another program out of @p path into @p aside,
 * puts it back, and after it every version written into @p path meanwhile. @p atPath is
 * the inode the exchange put into @p path.
 */
void restore(const QString &path, const QString &aside, quint64 atPath)
{
    for (int attempt = 0; attempt < MaximumRestores; ++attempt) {
        const quint64 returning = VCardSnapshot::signatureOf(aside).inode;
        if (exchange(aside, path, RENAME_EXCHANGE) != 0) {
            break;
        }
        // What comes out is what was put in, or a version written since, which is newer than the one returned.
        if (VCardSnapshot::signatureOf(aside).inode == atPath) {
            ::unlink(encoded(aside).constData());
            return;
        }
        atPath = returning;
    }
    qCWarning(LUMO_PEOPLE_VCARD) << "Another program keeps rewriting" << path << "; one of its versions is kept as" << aside;
}

/** Moves the written @p file into place as the new file @p path; false when @p path exists. */
bool placeNew(TemporaryFile *file, const QString &path, VCardSnapshot::Signature *written)
{
    if (exchange(file->path(), path, RENAME_NOREPLACE) != 0) {
        // Else a second name, which fails as well when the file exists; then the first one goes.
        if (!unsupported(errno) || ::link(encoded(file->path()).constData(), encoded(path).constData()) != 0) {
            qCWarning(LUMO_PEOPLE_VCARD) << "Cannot write" << path << ":" << systemError();
            return false;
        }
        ::unlink(encoded(file->path()).constData());
    }
    file->taken();
    *written = file->signature();
    return true;
}

/** Moves the written @p file into place of @p path, which held @p expected; false when it changed. */
bool placeReplacing(TemporaryFile *file, const QString &path, const VCardSnapshot &expected,
                    VCardSnapshot::Signature *written)
{
    if (!unchanged(path, expected)) {
        warnChanged(path);
        return false;
    }
    if (exchange(file->path(), path, RENAME_EXCHANGE) == 0) {
        // The temporary name now holds the file taken out, which must be the one compared.
        if (movedUnchanged(file->path(), expected)) {
            *written = file->signature();
            return true;
        }
        file->taken();
        restore(path, file->path(), file->inode());
        warnChanged(path);
        return false;
    }
    if (!unsupported(errno)) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot write" << path << ":" << systemError();
        return false;
    }
    if (VCardSnapshot::signatureOf(path) != expected.signature) {
        warnChanged(path);
        return false;
    }
    if (::rename(encoded(file->path()).constData(), encoded(path).constData()) != 0) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot write" << path << ":" << systemError();
        return false;
    }
    file->taken();
    *written = file->signature();
    return true;
}

/** Syncs the entries of @p folder, so that the files moved into it stay there after a crash. */
bool syncFolder(const QString &folder)
{
    const int handle = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = handle >= 0 && ::fsync(handle) == 0;
    if (!synced) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot sync the folder" << folder << ":" << systemError();
    }
    if (handle >= 0) {
        ::close(handle);
    }
    return synced;
}
}

bool VCardFileWriter::isAbandoned(const QString &fileName)
{
    // Written on this machine: the process number is this machine's. Files of the former
    // naming, which carried the process only, are left alone: other programs' names match it.
    static const QRegularExpression s_temporaryName(
        QStringLiteral("^\\..+\\.vcf%1-([0-9]+)-[0-9a-z]+\\.tmp$").arg(QRegularExpression::escape(TemporaryMarker + hostField())),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = s_temporaryName.match(fileName);
    bool isNumber = false;
    const qint64 process = match.captured(1).toLongLong(&isNumber);
    return isNumber && process > 0 && process != ::getpid() && ::kill(pid_t(process), 0) != 0 && errno == ESRCH;
}

void VCardFileWriter::removeAbandoned(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (::unlink(encoded(path).constData()) == 0) {
            qCDebug(LUMO_PEOPLE_VCARD) << "Removed" << path << "left by an interrupted write";
        }
    }
}

bool VCardFileWriter::createFolder(const QString &path)
{
    if (QDir().mkpath(path)) {
        return true;
    }
    qCWarning(LUMO_PEOPLE_VCARD) << "Cannot create the folder" << path;
    return false;
}

bool VCardFileWriter::create(const QString &path, const QByteArray &data, VCardSnapshot::Signature *written)
{
    TemporaryFile file(path);
    if (!file.write(data, OwnerOnly)) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot write" << path << ":" << file.error();
        return false;
    }
    return placeNew(&file, path, written);
}

bool VCardFileWriter::replace(const QString &path, const QByteArray &data, const VCardSnapshot &expected,
                              VCardSnapshot::Signature *written)
{
    TemporaryFile file(path);
    if (!file.write(data, expected.mode)) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot write" << path << ":" << file.error();
        return false;
    }
    return placeReplacing(&file, path, expected, written);
}

QVector<bool> VCardFileWriter::writeAll(const QVector<Write> &writes)
{
    QVector<bool> done(writes.size(), false);
    std::vector<std::unique_ptr<TemporaryFile>> files;
    files.reserve(size_t(writes.size()));
    for (int i = 0; i < writes.size(); ++i) {
        const Write &write = writes.at(i);
        files.push_back(std::make_unique<TemporaryFile>(write.path));
        const bool isNew = write.expected.signature.size < 0;
        done[i] = files.back()->write(write.data, isNew ? OwnerOnly : write.expected.mode, false);
        if (done.at(i)) {
            files.back()->startSync();
        }
    }
    QSet<QString> folders;
    for (int i = 0; i < writes.size(); ++i) {
        const Write &write = writes.at(i);
        TemporaryFile *const file = files.at(size_t(i)).get();
        if (!done.at(i) || !file->sync()) {
            done[i] = false;
            qCWarning(LUMO_PEOPLE_VCARD) << "Cannot write" << write.path << ":" << file->error();
            continue;
        }
        VCardSnapshot::Signature written;
        done[i] = write.expected.signature.size < 0 ? placeNew(file, write.path, &written)
                                                   : placeReplacing(file, write.path, write.expected, &written);
        if (done.at(i)) {
            folders.insert(QFileInfo(write.path).path());
        }
    }
    // Until its folder is synced, a crash may undo a file's move into place, not more.
    for (const QString &folder : qAsConst(folders)) {
        if (!syncFolder(folder)) {
            for (int i = 0; i < writes.size(); ++i) {
                done[i] = done.at(i) && QFileInfo(writes.at(i).path).path() != folder;
            }
        }
    }
    return done;
}

bool VCardFileWriter::remove(const QString &path, const VCardSnapshot &expected)
{
    if (!unchanged(path, expected)) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Not removing" << path << ": another program changed it meanwhile";
        return false;
    }
    // Moved aside first, so that what is removed is what was compared.
    const QString aside = temporaryPathFor(path);
    if (exchange(path, aside, RENAME_NOREPLACE) != 0
        && (!unsupported(errno) || ::rename(encoded(path).constData(), encoded(aside).constData()) != 0)) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot remove" << path << ":" << systemError();
        return false;
    }
    if (movedUnchanged(aside, expected)) {
        ::unlink(encoded(aside).constData());
        return true;
    }
    // Written just before it was moved: it goes back, unless a newer version took its place.
    if (::link(encoded(aside).constData(), encoded(path).constData()) != 0 && errno != EEXIST) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Another program changed" << path << "while it was removed; its version is kept as" << aside;
        return false;
    }
    ::unlink(encoded(aside).constData());
    qCWarning(LUMO_PEOPLE_VCARD) << "Not removing" << path << ": another program changed it meanwhile";
    return false;
}
