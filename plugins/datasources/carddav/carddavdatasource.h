// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVDATASOURCE_H
#define CARDDAVDATASOURCE_H

#include "carddavaccount.h"
#include "carddavawaitedsyncs.h"

#include <LumoPeopleBackend/basepersonsdatasourcev2.h>
#include <LumoPeopleBackend/sourcedescription.h>
#include <LumoPeopleBackend/sourcesynchronization.h>
#include <LumoPeopleBackend/synchronizablesource.h>

#include <QHash>
#include <QTimer>
#include <QVector>

class CardDavAccountSource;

/**
 * The data source of CardDAV accounts (see CardDavAccount for their files): the contacts of
 * every address book, offline first from the cache, synchronised at start, every
 * SyncInterval and on synchronize().
 *
 * As a one-shot source, or with LUMOPEOPLE_CARDDAV_SYNC=0 in the environment, only accounts
 * that never synchronised do so, once; the others show their cache as it stands, as a
 * program that lists and exits wants.
 */
class CardDavDataSource : public Orvel::BasePersonsDataSourceV2, public Orvel::SynchronizableSource, public Orvel::SourceDescription
{
    Q_OBJECT
    Q_INTERFACES(Orvel::SynchronizableSource Orvel::SourceDescription)
public:
    CardDavDataSource(QObject *parent, const QVariantList &args);
    ~CardDavDataSource() override;

    /** "carddav" */
    QString dataSourceId() const override;
    /**
     * Sends the contact to the first address book of the first account, with the UID its
     * "uid" property gives or a new one. An account is connected by a sync: before its
     * first one ends, or after one failed, nothing is sent.
     *
     * Both edits return true once the change is sent; changeAnswered() tells whether the
     * server took it, and the contacts follow with the sync after it.
     */
    bool addContact(const QVariantMap &properties) override;
    bool deleteContact(const QString &uri) override;

    /** The account sources, loaded from the cache on first use. */
    QVector<CardDavAccountSource *> accounts();

    /** True: a source without accounts finishes a sync at once. */
    bool canSynchronize() const override;

    /** LUMOPEOPLE_CARDDAV_CONFIG */
    QVector<Setting> settings() const override;
    /** That the accounts hold no contact; a null string without account files, as the source is optional. */
    QString emptyStateText() override;
    /** "the first address book of the first CardDAV account" */
    QString newContactDestination() const override;
    QString logCategory() const override;
    /** False: its warnings are about accounts and servers. */
    bool warnsPerContact() const override;

    static constexpr int SyncInterval = 5 * 60 * 1000;

public Q_SLOTS:
    /**
     * Synchronises every account now; accountSynchronized() follows for each sync of an
     * account, and synchronizationFinished() once every sync asked for has ended. An
     * account asked while it syncs runs the sync asked for after the one under way. An
     * account whose file was refused is reported at once by accountSynchronized(), as a
     * sync that failed for that reason. The returned object reports the same.
     */
    Orvel::SourceSynchronization *synchronize() override;

Q_SIGNALS:
    void accountSynchronized(const QString &account, int added, int changed, int removed, const QString &error);
    /** A sync of @p account found its address book @p addressBook (a URL) gone; its @p contacts are among the removed. */
    void addressBookRemoved(const QString &account, const QString &addressBook, int contacts);
    void synchronizationFinished();
    /**
     * The server of @p account answered a change sent to it: a new, changed or deleted
     * card; @p error, empty when it took the change, says why not.
     */
    void changeAnswered(const QString &account, const QString &error);

protected:
    Orvel::AllContactsMonitor *createAllContactsMonitor() override;

private:
    void ensureLoaded();
    void accountFinished(CardDavAccountSource *account, int added, int changed, int removed, const QString &error);

    QVector<CardDavAccountSource *> m_accounts;
    QVector<CardDavAccount::Refusal> m_refused;
    QString m_folder; ///< where the accounts were read
    QTimer m_timer;
    bool m_loaded = false;
    CardDavAwaitedSyncs m_awaited; ///< the accounts' syncs asked for
    Orvel::SourceSynchronization m_synchronization; ///< not a child: made with the source, it is no part of a sync
    QHash<const CardDavAccountSource *, QVector<Orvel::SourceSynchronization::GoneCollection>> m_goneBooks; ///< of the syncs under way
};

#endif
