// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardstore.h"

#include "vcardlogging.h"

// Puts the folder index, the card index, the scanner and the editor behind one object: the scanner
// fills the card index, edits go through the editor, and the scanner's signals are passed on as
// the store's own. The scanner and the editor are given the address of m_index, so it must be
// declared before them, to be built first and destroyed last. Selecting contacts only has an
// effect before start(), while the first listing is still to come.
VCardStore::VCardStore(const VCardFolders &folders, Watching watching, QObject *parent)
    : QObject(parent)
    , m_folderIndex(folders)
    , m_index(folders, this)
    , m_scanner(folders, &m_index, watching)
    , m_editor(folders, &m_index, &m_scanner)
{
    // Connected before the forwarding below, since slots run in the order of connection: the
    // folder index is saved by the time users of the store hear of loaded().
    connect(&m_scanner, &VCardScanner::loaded, this, &VCardStore::saveFolderIndex);
    connect(&m_scanner, &VCardScanner::loaded, this, &VCardStore::loaded);
    connect(&m_scanner, &VCardScanner::contactAdded, this, &VCardStore::contactAdded);
    connect(&m_scanner, &VCardScanner::contactChanged, this, &VCardStore::contactChanged);
    connect(&m_scanner, &VCardScanner::contactRemoved, this, &VCardStore::contactRemoved);
    connect(&m_scanner, &VCardScanner::rescanned, this, &VCardStore::rescanned);
}

VCardStore::~VCardStore() = default;

void VCardStore::setMemoryLimit(qint64 bytes)
{
    m_scanner.setMemoryLimit(bytes);
}

// False means that the folder index cannot answer; true with an empty list means that it can, and
// has no cards for this file.
bool VCardStore::contactsInFile(const QString &path, QStringList *uris)
{
    if (!hasCurrentFolderIndex()) {
        return false;
    }
    // A current index holds every file the source reads.
    if (!m_folderIndex.urisInFile(path, uris)) {
        uris->clear();
    }
    return true;
}

// On false nothing has been selected, so the first listing still reads every file.
bool VCardStore::selectContacts(const QStringList &uris)
{
    QStringList files;
    if (!hasCurrentFolderIndex() || !m_folderIndex.filesOf(uris, &files)) {
        return false;
    }
    m_scanner.selectFiles(files);
    // What a reading of every file said about the others is said all the same.
    for (const QString &warning : m_folderIndex.warningsBeside(files)) {
        qCWarning(LUMO_PEOPLE_VCARD).noquote() << warning;
    }
    return true;
}

// Loads at most once: either outcome leaves Unread, and a failed load is not tried again.
bool VCardStore::hasCurrentFolderIndex()
{
    if (m_folderIndexState == FolderIndexState::Unread) {
        m_folderIndexState = m_folderIndex.load() ? FolderIndexState::Current : FolderIndexState::Outdated;
    }
    return m_folderIndexState == FolderIndexState::Current;
}

// Outdated is reached only by a failed load, after which selectContacts() selects nothing, so the
// listing saved is a full one. When saving fails the state stays Outdated.
void VCardStore::saveFolderIndex(bool loaded)
{
    // Written for the programs that asked for it, from a listing of every file.
    if (loaded && m_folderIndexState == FolderIndexState::Outdated && m_folderIndex.save(m_index, m_scanner.warnings())) {
        m_folderIndexState = FolderIndexState::Current;
    }
}

void VCardStore::start()
{
    m_scanner.start();
}

bool VCardStore::isLoaded() const
{
    return m_scanner.isLoaded();
}

QMap<QString, Orvel::AbstractContact::Ptr> VCardStore::contacts() const
{
    return m_index.contacts();
}

bool VCardStore::addContact(const QVariantMap &properties)
{
    return m_editor.addContact(properties);
}

bool VCardStore::deleteContact(const QString &uri)
{
    return m_editor.deleteContact(uri);
}

bool VCardStore::writeProperty(const QString &uri, const QString &key, const QVariant &value)
{
    return m_editor.writeProperty(uri, key, value);
}
