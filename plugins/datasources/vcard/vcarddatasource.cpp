/*
 * Sets up one store from the environment's folders and watch setting, and passes additions,
 * deletions and new monitors on to it.
 */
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
    // Only the exact text "0" turns watching off; an unset variable, or a value such as "false",
    // leaves it on.
    return qEnvironmentVariable(WatchVariable) == WatchOff ? VCardStore::Watching::Off : VCardStore::Watching::On;
}
}

VCardDataSource::VCardDataSource(QObject *parent, const QVariantList &args)
    : Orvel::BasePersonsDataSourceV2(parent, args)
    , m_store(new VCardStore(VCardFolders::fromEnvironment(), watchingFromEnvironment(), this))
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

Orvel::AllContactsMonitor *VCardDataSource::createAllContactsMonitor()
{
    // Monitors share the one store, so a later one may find it loaded already and need not start
    // it.
    return new VCardContactsMonitor(m_store);
}
