// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_BASEPERSONSDATASOURCE_H
#define ORVEL_BASEPERSONSDATASOURCE_H

#include "allcontactsmonitor.h"
#include "contactmonitor.h"
#include <LumoPeopleBackend/lumopeoplebackend_export.h>

#include <QObject>
#include <QSharedPointer>
#include <QVariantList>

#include <memory>

namespace Orvel
{
class BasePersonsDataSourcePrivate;

/**
 * The object a data source plugin provides.
 *
 * The base class hands out one shared all-contacts monitor and one shared monitor per
 * contact URI, creating them on demand through the subclass. It keeps only weak
 * references: a monitor lives as long as somebody holds it, and the next request after
 * that creates a new one.
 */
class LUMOPEOPLEBACKEND_EXPORT BasePersonsDataSource : public QObject
{
    Q_OBJECT
public:
    /**
     * @p args are those the plugin factory passes: a map among them holding OneShotArgument
     * set to true asks for a one-shot source (see isOneShot()).
     */
    explicit BasePersonsDataSource(QObject *parent = nullptr, const QVariantList &args = QVariantList());
    ~BasePersonsDataSource() override;

    /** The shared all-contacts monitor of this source; null when the subclass could not create one. */
    QSharedPointer<AllContactsMonitor> allContactsMonitor();

    /** The shared monitor of one contact; null when the subclass could not create one. */
    QSharedPointer<ContactMonitor> contactMonitor(const QString &contactUri);

    /** The identifier of this source, which is also the URI scheme of its contacts. */
    virtual QString dataSourceId() const = 0;

    /**
     * Whether the program lists the contacts once and ends, as a command-line tool does:
     * the source then follows no changes but its own (no file watches, no periodic syncs)
     * and goes to the network only for what it has no copy of yet.
     */
    bool isOneShot() const;

    /** "one-shot": the key of the constructor argument that asks for a one-shot source. */
    static const QString OneShotArgument;

protected:
    /** A new all-contacts monitor; the caller takes ownership. */
    virtual AllContactsMonitor *createAllContactsMonitor() = 0;

    /** A new monitor for one contact; the caller takes ownership. By default a DefaultContactMonitor. */
    virtual ContactMonitor *createContactMonitor(const QString &contactUri);

private:
    std::unique_ptr<BasePersonsDataSourcePrivate> const d;
};

}

#endif
