// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_ALLCONTACTSMONITOR_H
#define ORVEL_ALLCONTACTSMONITOR_H

#include "abstractcontact.h"
#include <LumoPeopleBackend/lumopeoplebackend_export.h>

#include <QMap>
#include <QObject>

#include <memory>

namespace Orvel
{
class AllContactsMonitorPrivate;

/**
 * Lists every contact of one data source and announces changes to them.
 *
 * A data source subclasses it, answers contacts() with its current contacts and calls
 * emitInitialFetchComplete() once its first complete listing is ready (or failed).
 * Afterwards every change is announced with contactAdded(), contactChanged() or
 * contactRemoved(). Consumers that arrive late check isInitialFetchComplete() first.
 */
class LUMOPEOPLEBACKEND_EXPORT AllContactsMonitor : public QObject
{
    Q_OBJECT
public:
    AllContactsMonitor();
    ~AllContactsMonitor() override;

    /** The source's current contacts keyed by contact URI; the base class has none. */
    virtual QMap<QString, AbstractContact::Ptr> contacts();

    bool isInitialFetchComplete() const;
    bool initialFetchSuccess() const;

Q_SIGNALS:
    void contactChanged(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactAdded(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactRemoved(const QString &contactUri);
    void initialFetchComplete(bool success);

protected Q_SLOTS:
    /** Records the outcome of the initial fetch, then emits initialFetchComplete() directly. */
    void emitInitialFetchComplete(bool success);

private:
    std::unique_ptr<AllContactsMonitorPrivate> const d;
};

}

#endif
