// SPDX-License-Identifier: LGPL-2.1-or-later
#include "basepersonsdatasource.h"

#include "defaultcontactmonitor.h"

#include <QHash>
#include <QVariantMap>
#include <QWeakPointer>

using namespace Orvel;

// Creates monitors through the subclass on request and remembers them weakly, so callers share one
// while any of them holds it. By default a contact monitor is built on the shared all-contacts
// monitor, so asking for one contact creates that one too. The caches are changed without a lock.
class Orvel::BasePersonsDataSourcePrivate
{
public:
    QWeakPointer<AllContactsMonitor> allContactsMonitor;
    // One entry, possibly expired, for every URI ever asked for.
    QHash<QString, QWeakPointer<ContactMonitor>> contactMonitors;
    bool oneShot = false;
};

const QString BasePersonsDataSource::OneShotArgument = QStringLiteral("one-shot");

BasePersonsDataSource::BasePersonsDataSource(QObject *parent, const QVariantList &args)
    : QObject(parent)
    , d(new BasePersonsDataSourcePrivate)
{
    for (const QVariant &arg : args) {
        // An argument that is not a map converts to an empty one and a missing key to false, so
        // other arguments have no effect.
        if (arg.toMap().value(OneShotArgument).toBool()) {
            d->oneShot = true;
        }
    }
}

BasePersonsDataSource::~BasePersonsDataSource() = default;

bool BasePersonsDataSource::isOneShot() const
{
    return d->oneShot;
}

QSharedPointer<AllContactsMonitor> BasePersonsDataSource::allContactsMonitor()
{
    QSharedPointer<AllContactsMonitor> monitor = d->allContactsMonitor.toStrongRef();
    if (!monitor) {
        monitor.reset(createAllContactsMonitor());
        // Only the local strong reference keeps the new monitor alive until the caller has it.
        d->allContactsMonitor = monitor;
    }
    return monitor;
}

QSharedPointer<ContactMonitor> BasePersonsDataSource::contactMonitor(const QString &contactUri)
{
    QWeakPointer<ContactMonitor> &cached = d->contactMonitors[contactUri];
    QSharedPointer<ContactMonitor> monitor = cached.toStrongRef();
    if (!monitor) {
        // A null result leaves an empty entry, so the next request tries again.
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
