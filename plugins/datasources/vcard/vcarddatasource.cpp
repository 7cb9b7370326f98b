#include "vcarddatasource.h"

#include "vcardcontactsmonitor.h"
#include "vcardstore.h"
#include "vcarduri.h"

namespace
{
// A program that lists once and exits needs no watches; "0" turns them off.
const char WatchVariable[] = "LUMOPEOPLE_VCARD_WATCH";
const QLatin1String WatchOff("0");

VCardStore::Watching watchingFromEnvironment()
{
    return qEnvironmentVariable(WatchVariable) == WatchOff ? VCardStore::Watching::Off : VCardStore::Watching::On;
}
}

VCardDataSource::VCardDataSource(QObject *parent, const QVariantList &args)
    : Orvel::BasePersonsDataSourceV2(parent, args)
    , m_folders(VCardFolders::fromEnvironment())
    , m_store(new VCardStore(m_folders, watchingFromEnvironment(), this))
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

QString VCardDataSource::currentContactUri(const QString &storedUri) const
{
    QString path;
    QString uid;
    if (!VCardUri::readAbsolute(storedUri, &path, &uid)) {
        return QString();
    }
    // A card by UID names its collection; a card by file, its file in the collection.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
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

Orvel::AllContactsMonitor *VCardDataSource::createAllContactsMonitor()
{
    return new VCardContactsMonitor(m_store);
}
