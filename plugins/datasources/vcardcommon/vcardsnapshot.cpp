// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardsnapshot.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace
{
// Larger files are no address books; reading them would only exhaust memory.
constexpr qint64 MaximumFileSize = qint64(256) * 1024 * 1024;

qint64 nanoseconds(const timespec &time)
{
    // Widening to qint64 comes before the multiplication, so a 32-bit time_t cannot overflow it: 2
    // s and 5 ns give 2000000005.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
}

bool VCardSnapshot::Signature::operator==(const Signature &other) const
{
    return sameContentAs(other) && changed == other.changed;
}

bool VCardSnapshot::Signature::operator!=(const Signature &other) const
{
    return !(*this == other);
}

bool VCardSnapshot::Signature::sameContentAs(const Signature &other) const
{
    // The change time is left out because a chmod or a new hard link moves it without touching the
    // bytes. Inode and device tell apart a file that was swapped for another of equal size and
    // time.
    return size == other.size && modified == other.modified && inode == other.inode && device == other.device;
}

VCardSnapshot::Signature VCardSnapshot::signatureOf(const QString &path)
{
    struct stat status;
    // lstat() does not follow a symbolic link, in line with O_NOFOLLOW in read(). A missing path,
    // a link and a directory all give the same default signature.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return Signature();
    }
    return signatureOf(status);
}

VCardSnapshot::Signature VCardSnapshot::signatureOf(const struct stat &status)
{
    Signature signature;
    signature.size = status.st_size;
    signature.modified = nanoseconds(status.st_mtim);
    signature.changed = nanoseconds(status.st_ctim);
    signature.inode = status.st_ino;
    signature.device = status.st_dev;
    return signature;
}

VCardSnapshot VCardSnapshot::read(const QString &path)
{
    VCardSnapshot snapshot;
    const auto failed = [&snapshot](const QString &reason) {
        snapshot.error = QStringLiteral("cannot be read: ") + reason;
        return snapshot;
    };
    // Plain system calls: a QFile per file costs about as much as reading a small card.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0) {
        // O_NOFOLLOW makes open() fail with ELOOP when the path's last component is a symbolic
        // link.
        return failed(errno == ELOOP ? QStringLiteral("it is a symbolic link") : systemError(errno));
    }
    // Closes the descriptor on every return below.
    const std::unique_ptr<const int, void (*)(const int *)> closer(&handle, [](const int *fd) {
        ::close(*fd);
    });
    // The open file is what will be read, whatever happens to its path meanwhile.
    struct stat status;
    if (::fstat(handle, &status) != 0) {
        return failed(systemError(errno));
    }
    // O_NONBLOCK lets open() return at once for a FIFO without a writer, which is then turned away
    // here.
    if (!S_ISREG(status.st_mode)) {
        return failed(QStringLiteral("it is no plain file"));
    }
    snapshot.signature = signatureOf(status);
    // Keeps the permission, set-ID and sticky bits and drops the file type: 0100644 becomes 0644.
    snapshot.mode = status.st_mode & 07777;
    if (snapshot.signature.size > MaximumFileSize) {
        snapshot.error = QStringLiteral("is too large to be an address book (%1 bytes)").arg(snapshot.signature.size);
        return snapshot;
    }
    // The limit checked above, 268435456 bytes, keeps the size within int.
    QByteArray data(int(snapshot.signature.size), Qt::Uninitialized);
    const auto readSome = [handle](char *into, qint64 length) {
        ssize_t count;
        do {
            count = ::read(handle, into, size_t(length));
        } while (count < 0 && errno == EINTR);
        return qint64(count);
    };
    qint64 total = 0;
    // One read() may deliver less than asked for, so reading goes on until the buffer is full or
    // nothing more comes.
    while (total < data.size()) {
        const qint64 count = readSome(data.data() + total, data.size() - total);
        if (count <= 0) {
            break;
        }
        total += count;
    }
    // Another program may delete, replace, rewrite, shorten or extend the file while it is read.
    char extra;
    // The path is examined after the last read, so the comparison spans the whole reading; it
    // includes the change time.
    if (total != data.size() || readSome(&extra, 1) > 0 || signatureOf(path) != snapshot.signature) {
        snapshot.error = QStringLiteral("changed while being read");
        return snapshot;
    }
    snapshot.data = data;
    return snapshot;
}
