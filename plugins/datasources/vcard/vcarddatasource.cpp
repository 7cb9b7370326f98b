// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcarddatasource.h"

#include "vcardcontactsmonitor.h"
#include "vcardlogging.h"
#include "vcardstore.h"
#include "vcarduri.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace
{
// A program that lists once and exits needs no watches; "0" turns them off.
const char WatchVariable[] = "LUMOPEOPLE_VCARD_WATCH";
const QLatin1String WatchOff("0");

// Gives Off for a one-shot source or when the variable is exactly "0". An unset or empty variable,
// or another value such as "false", leaves watching On.
VCardStore::Watching watching(bool oneShot)
{
    // The conditional operator binds weaker than || and ==, so both tests together choose between
    // Off and On.
    return oneShot || qEnvironmentVariable(WatchVariable) == WatchOff ? VCardStore::Watching::Off : VCardStore::Watching::On;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// An empty list gives an empty string; the quotes keep paths with spaces or commas apart in
// messages.
QString quotedList(const QStringList &paths)
{
    QStringList quotedPaths;
    std::transform(paths.cbegin(), paths.cend(), std::back_inserter(quotedPaths), quoted);
    return quotedPaths.join(QStringLiteral(", "));
}
}

// m_folders is declared before m_store and so is already filled when the store is built from it;
// keep that order in the class. isOneShot() can be asked here because the base class has been
// constructed by then.
VCardDataSource::VCardDataSource(QObject *parent, const QVariantList &args)
    : Orvel::BasePersonsDataSourceV2(parent, args)
    , m_folders(VCardFolders::fromEnvironment())
    , m_store(new VCardStore(m_folders, watching(isOneShot()), this))
{
}

VCardDataSource::~VCardDataSource() = default;

QString VCardDataSource::dataSourceId() const
{
    return VCardUri::Scheme;
}

bool VCardDataSource::addContact(const QVariantMap &properties)
{
    return m_store->addContact(properties);
}

bool VCardDataSource::deleteContact(const QString &uri)
{
    return m_store->deleteContact(uri);
}

// Translates a stored URI with an absolute path into the current form. An empty result means that
// the URI could not be read as such or that its collection lies in no configured place.
QString VCardDataSource::currentContactUri(const QString &storedUri) const
{
    QString path;
    QString uid;
    if (!VCardUri::readAbsolute(storedUri, &path, &uid)) {
        return QString();
    }
    // A card by UID names its collection; a card by file, its file in the collection.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // For the file "/c/work/x.vcf" the slash is at 7, so the collection is "/c/work" and the file
    // "x.vcf". For "/x.vcf" the slash is at 0, and qMax keeps one character, so that the
    // collection is "/" and not empty. A null UID, not merely an empty one, marks a card named by
    // its file.
    const QString collection = uid.isNull() ? path.left(qMax(slash, 1)) : path;
    const QStringList name = m_folders.collectionName(collection);
    if (name.isEmpty()) {
        return QString();
    }
    const QString uriCollection = VCardUri::collection(name);
    return uid.isNull() ? VCardUri::forFile(uriCollection, path.mid(slash + 1)) : VCardUri::forUid(uriCollection, uid);
}

bool VCardDataSource::contactsInFile(const QString &canonicalPath, QStringList *uris)
{
    return m_store->contactsInFile(canonicalPath, uris);
}

bool VCardDataSource::selectContacts(const QStringList &uris)
{
    return m_store->selectContacts(uris);
}

QVector<Orvel::SourceDescription::Setting> VCardDataSource::settings() const
{
    return {{VCardFolders::PathVariable, QStringLiteral("the vCard folders and files to read, separated by ':'"),
             QStringLiteral("$XDG_DATA_HOME/contacts (here %1)").arg(VCardFolders::defaultFolder())}};
}

// Tries the explanations in order: some configured place exists, the variable is unset or empty,
// or it names nothing that exists.
QString VCardDataSource::emptyStateText()
{
    QStringList entries;
    const QStringList configured = m_folders.entries();
    // Cleaning first makes "/c/" and "/c" equal, so that removeDuplicates() lists the place once.
    std::transform(configured.cbegin(), configured.cend(), std::back_inserter(entries), QDir::cleanPath);
    entries.removeDuplicates();
    QStringList existing;
    std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(existing), [](const QString &entry) {
        return QFileInfo::exists(entry);
    });
    if (!existing.isEmpty()) {
        return QStringLiteral("the address book is empty: no contact cards in %1").arg(quotedList(existing));
    }
    if (qEnvironmentVariableIsEmpty(VCardFolders::PathVariable.data())) {
        return QStringLiteral("no contact folders: %1 is not set and the default folder $XDG_DATA_HOME/contacts (%2) does not exist")
            .arg(VCardFolders::PathVariable, quoted(VCardFolders::defaultFolder()));
    }
    return QStringLiteral("no contact folders: nothing that %1 names exists (%2)").arg(VCardFolders::PathVariable, quotedList(entries));
}

QString VCardDataSource::newContactDestination() const
{
    return QStringLiteral("the contact folder");
}

QString VCardDataSource::logCategory() const
{
    // Taken from the category itself, so that the name cannot drift from the one the warnings are
    // logged under.
    return QString::fromLatin1(LUMO_PEOPLE_VCARD().categoryName());
}

bool VCardDataSource::warnsPerContact() const
{
    return true;
}

// The cleaned path matters to newContactRefusal(), which compares it with the cleaned default
// folder.
QString VCardDataSource::newContactPlace() const
{
    const QString folder = m_folders.firstFolder();
    return folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QStringList VCardDataSource::newContactCollections() const
{
    // Without the check for an empty path, QDir would list the program's working directory.
    const QString folder = newContactPlace();
    // QDir leaves hidden entries out unless asked for them.
    return folder.isEmpty() ? QStringList() : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// An empty result means no objection. That includes the case of no folder at all, which
// VCardEditor::addContact() refuses itself.
QString VCardDataSource::newContactRefusal() const
{
    const QString folder = newContactPlace();
    // A mistyped folder would become a new address book; only the default one is made.
    if (folder.isEmpty() || QFileInfo::exists(folder) || folder == QDir::cleanPath(VCardFolders::defaultFolder())) {
        return QString();
    }
    return QStringLiteral("the contact folder %1 does not exist; create it first, or correct %2").arg(quoted(folder), VCardFolders::PathVariable);
}

Orvel::AllContactsMonitor *VCardDataSource::createAllContactsMonitor()
{
    // Each call makes a new monitor, while all of them share the one store.
    return new VCardContactsMonitor(m_store);
}
