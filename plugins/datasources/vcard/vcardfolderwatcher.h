// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDFOLDERWATCHER_H
#define VCARDFOLDERWATCHER_H

#include <QHash>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

/**
 * Tells when anything that matters to the vCard source changes in a set of folders: a
 * .vcf file created, written (in place, too), renamed into place or removed, a subfolder
 * coming or going, or a watched folder itself going.
 *
 * One system watch per folder, not per file, so that watching an address book of 100,000
 * files costs as little as watching its collections, and stays within the system's limit
 * of watches. Changes of hidden files and of files without the .vcf extension are ignored.
 */
class VCardFolderWatcher : public QObject
{
    Q_OBJECT
public:
    explicit VCardFolderWatcher(QObject *parent = nullptr);
    ~VCardFolderWatcher() override;

    /** Watches exactly @p folders from now on; the folders that cannot be watched. */
    QStringList watch(const QStringList &folders);

Q_SIGNALS:
    /** Something changed; a burst of changes read at once is told once. */
    void changed();

private:
    void readEvents();

    int m_handle = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<QString, int> m_watches;
    QHash<int, QString> m_folders;
};

#endif
