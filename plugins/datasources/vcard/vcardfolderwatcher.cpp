// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardfolderwatcher.h"

#include "vcardfolders.h"
#include "vcardlogging.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
// Modifications show writers that change a file in place; closing after writing, those
// that keep it open between writes.
constexpr uint32_t Events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// read() hands over whole events only and fails when the next one does not fit, so the buffer must
// hold at least one event with the longest file name.
constexpr int BufferSize = 64 * 1024;

/** Whether @p event may change what the source lists. */
bool matters(const inotify_event &event)
{
    // After an overflow of the queue events are lost and wd is -1, so anything may have changed.
    // The test of len must come before the name is read: an event about the watched folder itself
    // carries no name.
    if (event.wd < 0 || (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_ISDIR)) || event.len == 0) {
        return true;
    }
    return VCardFolders::isVCardFileName(QFile::decodeName(event.name));
}
}

VCardFolderWatcher::VCardFolderWatcher(QObject *parent)
    : QObject(parent)
    , m_handle(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // The object stays usable without a handle: there is no notifier, changed() is not emitted,
    // and watch() reports every folder as failed.
    if (m_handle < 0) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot watch vCard folders:" << QString::fromLocal8Bit(std::strerror(errno))
                                     << "; changes of other programs show only in a new session";
        return;
    }
    m_notifier = new QSocketNotifier(m_handle, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &VCardFolderWatcher::readEvents);
}

VCardFolderWatcher::~VCardFolderWatcher()
{
    if (m_handle >= 0) {
        ::close(m_handle);
    }
}

QStringList VCardFolderWatcher::watch(const QStringList &folders)
{
    if (m_handle < 0) {
        return folders;
    }
    // Folders already watched keep their watch, so no event between two calls is lost for them;
    // only the difference is removed or added.
    const QSet<QString> wanted(folders.cbegin(), folders.cend());
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(m_handle, it.value());
        // Removing a watch makes the system queue IN_IGNORED for its number. With the number
        // already forgotten here, readEvents() finds no folder for it and drops no other watch.
        m_folders.remove(it.value());
        it = m_watches.erase(it);
    }
    QStringList failed;
    for (const QString &folder : folders) {
        if (m_watches.contains(folder)) {
            continue;
        }
        // IN_ONLYDIR makes this fail for a path that is not a folder. A failed folder enters
        // neither hash, so the next watch() tries it again.
        const int watch = ::inotify_add_watch(m_handle, QFile::encodeName(folder).constData(), Events);
        if (watch < 0) {
            failed.append(folder);
            continue;
        }
        // The two hashes mirror each other and must change together: one finds the watch to
        // remove, the other the folder an event speaks of.
        m_watches.insert(folder, watch);
        m_folders.insert(watch, folder);
    }
    return failed;
}

void VCardFolderWatcher::readEvents()
{
    // The events are read in place through a cast pointer, which needs the alignment of the
    // structure.
    alignas(inotify_event) char buffer[BufferSize];
    bool changes = false;
    for (;;) {
        // The handle does not block, so read() fails once the queue is empty, and that ends the
        // loop.
        const ssize_t size = ::read(m_handle, buffer, sizeof buffer);
        if (size <= 0) {
            break;
        }
        for (ssize_t at = 0; at < size;) {
            const auto *const event = reinterpret_cast<const inotify_event *>(buffer + at);
            // The length includes the zero bytes padding the name: "a.vcf" is padded to 16 bytes,
            // which with the 16 of the header moves on by 32.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_IGNORED) {
                // The folder went; should it come back, the next watch() watches it anew.
                m_watches.remove(m_folders.take(event->wd));
            }
            changes = changes || matters(*event);
        }
    }
    // Emitted after the queue is drained, so a slot that calls watch() does not alter the hashes
    // while events are still being worked through.
    if (changes) {
        Q_EMIT changed();
    }
}
