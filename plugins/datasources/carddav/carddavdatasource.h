#ifndef CARDDAVDATASOURCE_H
#define CARDDAVDATASOURCE_H

#include "carddavaccount.h"
#include "carddavawaitedsyncs.h"

#include <LumoPeopleBackend/basepersonsdatasourcev2.h>

#include <QTimer>
#include <QVector>

class CardDavAccountSource;

/**
 * The data source of CardDAV accounts (see CardDavAccount for their files): the contacts of
 * every address book, offline first from the cache, synchronised at start, every
 * SyncInterval and on synchronize().
 *
 * With LUMOPEOPLE_CARDDAV_SYNC=0 in the environment only accounts that never synchronised
 * do so, once; the others show their cache as it stands, as a program that lists and exits
 * wants.
 */
class CardDavDataSource : public Orvel::BasePersonsDataSourceV2
{
    Q_OBJECT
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

    static constexpr int SyncInterval = 5 * 60 * 1000;

public Q_SLOTS:
    /**
     * Synchronises every account now; accountSynchronized() follows for each sync of an
     * account, and synchronizationFinished() once every sync asked for has ended. An
     * account asked while it syncs runs the sync asked for after the one under way. An
     * account whose file was refused is reported at once by accountSynchronized(), as a
     * sync that failed for that reason.
     */
    void synchronize();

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
    QTimer m_timer;
    bool m_loaded = false;
    CardDavAwaitedSyncs m_awaited; ///< the accounts' syncs asked for
};

#endif
