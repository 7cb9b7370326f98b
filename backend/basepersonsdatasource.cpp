/*
 * Hands out monitors that callers share, calling the subclass's factory only when the cached weak
 * reference can no longer be promoted. Both lookups wrap the raw pointer from the factory in a
 * shared pointer and keep only a weak copy. A default contact monitor is built on the all-contacts
 * monitor, so asking for one contact can create both.
 */
#include "basepersonsdatasource.h"

#include "defaultcontactmonitor.h"

#include <QHash>
#include <QWeakPointer>

using namespace Orvel;

class Orvel::BasePersonsDataSourcePrivate
{
public:
    QWeakPointer<AllContactsMonitor> allContactsMonitor;
    // One entry, possibly expired, for every URI ever asked for.
    QHash<QString, QWeakPointer<ContactMonitor>> contactMonitors;
};

BasePersonsDataSource::BasePersonsDataSource(QObject *parent, const QVariantList &args)
    : QObject(parent)
    , d(new BasePersonsDataSourcePrivate)
{
    Q_UNUSED(args)
}

BasePersonsDataSource::~BasePersonsDataSource() = default;

QSharedPointer<AllContactsMonitor> BasePersonsDataSource::allContactsMonitor()
{
    QSharedPointer<AllContactsMonitor> monitor = d->allContactsMonitor.toStrongRef();
    if (!monitor) {
        monitor.reset(createAllContactsMonitor());
        d->allContactsMonitor = monitor;
    }
    return monitor;
}

QSharedPointer<ContactMonitor> BasePersonsDataSource::contactMonitor(const QString &contactUri)
{
    // An unknown URI gets an empty entry here. It stays empty if the factory returns null, so the
    // next request tries again.
    QWeakPointer<ContactMonitor> &cached = d->contactMonitors[contactUri];
    QSharedPointer<ContactMonitor> monitor = cached.toStrongRef();
    if (!monitor) {
        monitor.reset(createContactMonitor(contactUri));
        // createContactMonitor() may have asked for other monitors and rehashed.
        d->contactMonitors[contactUri] = monitor;
    }
    return monitor;
}

ContactMonitor *BasePersonsDataSource::createContactMonitor(const QString &contactUri)
{
    const QSharedPointer<AllContactsMonitor> monitor = allContactsMonitor();
    if (!monitor) {
        return nullptr;
    }
    return new DefaultContactMonitor(contactUri, monitor);
}
