// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardeditor.h"

#include "vcardcontactmapping.h"
#include "vcardfilewriter.h"
#include "vcardindex.h"
#include "vcardlogging.h"
#include "vcardnaming.h"
#include "vcardscanner.h"

#include <QFile>
#include <QRegularExpression>
#include <QUuid>

namespace
{
const QLatin1String VCardSuffix(".vcf");
const QChar Separator = QLatin1Char('/');
const QString CannotAddMessage = QStringLiteral("Cannot add a contact: %1");
const QString CannotChangeMessage = QStringLiteral("Cannot change \"%1\": %2");

/** Whether @p uid can name the new card's file as it is. */
bool isFileNameSafe(const QString &uid)
{
    // Letters, digits and a few signs only, so a UID with a slash, such as "a/b", cannot lead into
    // another folder. The first character must be a letter or digit, which rules out ".." and
    // hidden files. At most 200 characters, 204 with the suffix, stay below the usual limit of 255
    // bytes for a file name.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9@._-]{0,199}$"));
    return safe.match(uid).hasMatch();
}
}

// The index is only read here; its updates go through the scanner after a write. Both pointers are
// kept but not deleted, so both objects must outlive the editor.
VCardEditor::VCardEditor(const VCardFolders &folders, const VCardIndex *index, VCardScanner *scanner)
    : m_folders(folders)
    , m_index(index)
    , m_scanner(scanner)
{
}

bool VCardEditor::addContact(const QVariantMap &properties)
{
    // The check for a duplicate UID below asks the index, which must have been filled before.
    m_scanner->ensureLoaded();
    const QString configured = m_folders.firstFolder();
    if (configured.isEmpty()) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot add a contact: no folder among" << m_folders.entries();
        return false;
    }
    // Comes before canonical() and collections(), which look at the folder as it is on disk.
    if (!VCardFileWriter::createFolder(configured)) {
        return false;
    }
    const QString folder = VCardFolders::canonical(configured);
    // Other programs of vdirs look into the collections only.
    const QStringList collections = VCardFolders::collections(folder);
    const QString requested = properties.value(Orvel::AbstractContact::CollectionProperty).toString();
    QString collection = collections.isEmpty() ? folder : collections.first();
    if (!requested.isEmpty()) {
        collection = folder + Separator + requested;
        // The whole path is compared with the listed collections, so a requested name is accepted
        // only if it yields exactly one of them.
        if (!collections.contains(collection)) {
            qCWarning(LUMO_PEOPLE_VCARD) << "Cannot add a contact: no collection" << requested << "in" << folder;
            return false;
        }
    }
    QString uid = properties.value(Orvel::AbstractContact::UidProperty).toString().trimmed();
    // A UID of nothing but white space is empty after trimming and is replaced by a fresh one.
    // Only a given UID is looked up in the index.
    if (uid.isEmpty()) {
        uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    } else if (m_index->find(m_index->uriForUid(collection, uid))) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot add a contact: the collection" << collection << "already has a card of UID" << uid;
        return false;
    }
    QString problem;
    const QByteArray card = VCardContactMapping::createCard(properties, uid, &problem);
    if (card.isEmpty()) {
        qCWarning(LUMO_PEOPLE_VCARD).noquote() << CannotAddMessage.arg(problem);
        return false;
    }
    QString path = collection + Separator + uid + VCardSuffix;
    // The UID "ab-1" gives "ab-1.vcf". One with a colon, or one whose file already exists, gets a
    // random file name instead; the UID inside the card stays the same.
    if (!isFileNameSafe(uid) || QFile::exists(path)) {
        path = collection + Separator + QUuid::createUuid().toString(QUuid::WithoutBraces) + VCardSuffix;
    }
    // Carries the written bytes and their signature to the scanner, so that the index matches the
    // file for the next change.
    VCardSnapshot written;
    written.data = card;
    if (!VCardFileWriter::create(path, card, &written.signature)) {
        return false;
    }
    m_scanner->refresh(path, written);
    return true;
}

bool VCardEditor::deleteContact(const QString &uri)
{
    Located located;
    if (!locate(uri, &located)) {
        return false;
    }
    const QVector<VCardIndex::Card> cards = m_index->cards(located.path);
    // The last card takes its file with it, so no file without cards stays behind.
    if (cards.size() == 1) {
        if (!VCardFileWriter::remove(located.path, located.snapshot)) {
            return false;
        }
        m_scanner->refresh(located.path, VCardSnapshot());
        return true;
    }
    QByteArray data = located.snapshot.data;
    // Cuts only the card's own bytes: with offset 120 and a text of 80 bytes, bytes 120 to 199 go
    // and the rest moves up.
    data.remove(located.offset, located.text.size());
    return replaceFile(located, data);
}

bool VCardEditor::writeProperty(const QString &uri, const QString &key, const QVariant &value)
{
    Located located;
    if (!locate(uri, &located)) {
        return false;
    }
    // The position is valid here, as find() has already gone through the file's cards up to it.
    const VCardIndex::Card card = m_index->cards(located.path).at(located.position);
    QString problem;
    const QByteArray changed =
        VCardContactMapping::withProperty(VCardNaming::textToEdit(located.text, card.contentUid), key, value, &problem);
    // An empty text stands for a refused change, and the file is left untouched.
    if (changed.isEmpty()) {
        qCWarning(LUMO_PEOPLE_VCARD).noquote() << CannotChangeMessage.arg(uri, problem);
        return false;
    }
    QByteArray data = located.snapshot.data;
    // The new text may be longer or shorter than the old one; the bytes before and after it are
    // kept.
    data.replace(located.offset, located.text.size(), changed);
    return replaceFile(located, data);
}

// Tries the index as it is first and pays for a full rescan only when that fails. The warning
// gives the reason of the second attempt, since the first may have been outdated.
bool VCardEditor::locate(const QString &uri, Located *located)
{
    m_scanner->ensureLoaded();
    QString reason;
    if (find(uri, located, &reason)) {
        return true;
    }
    // Another program may have moved or changed the card since the last rescan.
    m_scanner->rescan();
    if (find(uri, located, &reason)) {
        return true;
    }
    qCWarning(LUMO_PEOPLE_VCARD).noquote() << CannotChangeMessage.arg(uri, reason);
    return false;
}

bool VCardEditor::find(const QString &uri, Located *located, QString *reason)
{
    VCardIndex::Location place;
    if (!m_index->find(uri, &place)) {
        *reason = QStringLiteral("no vCard file of this source holds it");
        return false;
    }
    // A copy, because place is overwritten by the second lookup below and the two paths are then
    // compared.
    const QString path = place.path;
    // The file could have been swapped for a link out of the folders since it was read.
    if (!m_folders.contains(path)) {
        *reason = QStringLiteral("its file \"%1\" is no vCard file inside the folders").arg(path);
        return false;
    }
    located->path = path;
    located->snapshot = VCardSnapshot::read(path);
    if (!located->snapshot.error.isEmpty()) {
        *reason = QStringLiteral("its file \"%1\" %2").arg(path, located->snapshot.error);
        return false;
    }
    VCardSnapshot::Signature read;
    // The index must describe the very bytes in the snapshot, or the position would point at the
    // wrong card. If the signatures differ, the snapshot is taken into the index first and the URI
    // looked up again.
    if (!m_index->hasFile(path, &read) || read != located->snapshot.signature) {
        // Changed since it was read: what it holds now tells where the card is, if anywhere.
        m_scanner->refresh(path, located->snapshot);
        // A card that is now in another file also fails here; locate() then rescans and tries once
        // more.
        if (!m_index->find(uri, &place) || place.path != path) {
            *reason = QStringLiteral("another program changed \"%1\"").arg(path);
            return false;
        }
    }
    located->position = place.position;
    // The card's own bytes, found in order so that equal cards keep their places.
    const QVector<VCardIndex::Card> cards = m_index->cards(path);
    // Each search starts behind the card before. With two equal cards of 50 bytes at 0 and 50,
    // position 1 finds the first at 0, continues from 50 and finds the second there; a search from
    // the start would return 0 again.
    int from = 0;
    for (int i = 0; i <= located->position; ++i) {
        located->text = cards.at(i).text.whole(located->snapshot.data);
        // indexOf() finds an empty text at any place, so it is treated as not found.
        located->offset = located->text.isEmpty() ? -1 : located->snapshot.data.indexOf(located->text, from);
        if (located->offset < 0) {
            *reason = QStringLiteral("its card cannot be found in \"%1\"").arg(path);
            return false;
        }
        from = located->offset + located->text.size();
    }
    return true;
}

// Shared end of deleting and changing a card. The index is refreshed only after the file was
// replaced, so a failed write leaves it as it was.
bool VCardEditor::replaceFile(const Located &located, const QByteArray &data)
{
    VCardSnapshot written;
    written.data = data;
    if (!VCardFileWriter::replace(located.path, data, located.snapshot, &written.signature)) {
        return false;
    }
    m_scanner->refresh(located.path, written);
    return true;
}
