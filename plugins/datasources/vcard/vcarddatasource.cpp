#include "vcarddatasource.h"

#include "vcardcontactsmonitor.h"
#include "vcardstore.h"
#include "vcarduri.h"

VCardDataSource::VCardDataSource(QObject *parent, const QVariantList &args)
    : Orvel::BasePersonsDataSourceV2(parent, args)
    , m_store(new VCardStore(VCardFolders::fromEnvironment(), this))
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
    return new VCardContactsMonitor(m_store);
}
