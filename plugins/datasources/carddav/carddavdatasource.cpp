// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavdatasource.h"

#include "carddavaccount.h"
#include "carddavaccountsource.h"
#include "carddavcache.h"
#include "carddavcontact.h"
#include "carddavcontactsmonitor.h"
#include "carddavlogging.h"

namespace
{
// A program that lists once and exits reads the cache as it stands; "0" turns syncing off.
const char SyncVariable[] = "LUMOPEOPLE_CARDDAV_SYNC";
const QLatin1String SyncOff("0");
}

CardDavDataSource::CardDavDataSource(QObject *parent, const QVariantList &args)
    : Orvel::BasePersonsDataSourceV2(parent, args)
{
    m_timer.setInterval(SyncInterval);
    connect(&m_timer, &QTimer::timeout, this, &CardDavDataSource::synchronize);
}

CardDavDataSource::~CardDavDataSource() = default;

QString CardDavDataSource::dataSourceId() const
{
    return CardDavContact::Scheme;
}

bool CardDavDataSource::addContact(const QVariantMap &properties)
{
    ensureLoaded();
    if (m_accounts.isEmpty()) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("Cannot add a contact: no CardDAV account in \"%1\"").arg(CardDavAccount::folder());
        return false;
    }
    return m_accounts.constFirst()->addContact(properties);
}

bool CardDavDataSource::deleteContact(const QString &uri)
{
    ensureLoaded();
    return std::any_of(m_accounts.begin(), m_accounts.end(),
                       [&uri](CardDavAccountSource *account) { return account->deleteContact(uri); });
}

QVector<CardDavAccountSource *> CardDavDataSource::accounts()
{
    ensureLoaded();
    return m_accounts;
}

bool CardDavDataSource::canSynchronize() const
{
    return true;
}

QVector<Orvel::SourceDescription::Setting> CardDavDataSource::settings() const
{
    return {{CardDavAccount::FolderVariable, QStringLiteral("the folder of the CardDAV account files"),
             QStringLiteral("$XDG_CONFIG_HOME/lumopeople/carddav")}};
}

QString CardDavDataSource::emptyStateText()
{
    ensureLoaded();
    if (m_accounts.isEmpty() && m_refused.isEmpty()) {
        return QString();
    }
    return QStringLiteral("no contacts in the CardDAV accounts of \"%1\"").arg(m_folder);
}

QString CardDavDataSource::newContactDestination() const
{
    return QStringLiteral("the first address book of the first CardDAV account");
}

QString CardDavDataSource::logCategory() const
{
    return QString::fromLatin1(LUMO_PEOPLE_CARDDAV().categoryName());
}

bool CardDavDataSource::warnsPerContact() const
{
    return false;
}

Orvel::SourceSynchronization *CardDavDataSource::synchronize()
{
    ensureLoaded();
    // Nothing else tells a user who asked for a sync that an account of theirs took no part.
    for (const CardDavAccount::Refusal &refusal : qAsConst(m_refused)) {
        Q_EMIT accountSynchronized(refusal.name, 0, 0, 0, refusal.reason);
        Orvel::SourceSynchronization::Account refused;
        refused.name = refusal.name;
        refused.error = refusal.reason;
        m_synchronization.report(refused);
    }
    if (m_accounts.isEmpty()) {
        QMetaObject::invokeMethod(this, &CardDavDataSource::synchronizationFinished, Qt::QueuedConnection);
        m_synchronization.finish();
        return &m_synchronization;
    }
    // All are awaited before any starts, as an account may end its sync at once.
    for (const CardDavAccountSource *account : qAsConst(m_accounts)) {
        m_awaited.await(account, account->isSynchronizing());
    }
    for (CardDavAccountSource *account : qAsConst(m_accounts)) {
        account->synchronize();
    }
    return &m_synchronization;
}

Orvel::AllContactsMonitor *CardDavDataSource::createAllContactsMonitor()
{
    ensureLoaded();
    return new CardDavContactsMonitor(m_accounts);
}

void CardDavDataSource::ensureLoaded()
{
    if (m_loaded) {
        return;
    }
    m_loaded = true;
    const bool syncing = !isOneShot() && qEnvironmentVariable(SyncVariable) != SyncOff;
    const QString cacheRoot = CardDavCache::root();
    m_folder = CardDavAccount::folder();
    const QVector<CardDavAccount> accounts = CardDavAccount::load(m_folder, &m_refused);
    for (const CardDavAccount &account : accounts) {
        auto *source = new CardDavAccountSource(account, cacheRoot, this);
        connect(source, &CardDavAccountSource::synchronized, this,
                [this, source](const CardDavAddressBook::Changes &changes, const QString &error) {
                    accountFinished(source, changes.added, changes.changed, changes.removed, error);
                });
        connect(source, &CardDavAccountSource::addressBookRemoved, this, [this, source](const QUrl &url, int contacts) {
            m_goneBooks[source].append({url.toDisplayString(), contacts});
            Q_EMIT addressBookRemoved(source->name(), url.toDisplayString(), contacts);
        });
        connect(source, &CardDavAccountSource::changeAnswered, this,
                [this, source](const QString &error) {
                    m_synchronization.answerChange(source->name(), error);
                    Q_EMIT changeAnswered(source->name(), error);
                });
        m_accounts.append(source);
        // Accounts never synchronised wait for their first sync; the others show their cache meanwhile.
        if (!source->load() || syncing) {
            m_awaited.await(source, false);
            // Started from the event loop, unless synchronize() has started it already.
            QMetaObject::invokeMethod(
                source,
                [source] {
                    if (!source->isSynchronizing()) {
                        source->synchronize();
                    }
                },
                Qt::QueuedConnection);
        }
    }
    // Without accounts there is nothing to do, now or later.
    if (syncing && !m_accounts.isEmpty()) {
        m_timer.start();
    }
}

void CardDavDataSource::accountFinished(CardDavAccountSource *account, int added, int changed, int removed,
                                        const QString &error)
{
    const bool awaited = m_awaited.take(account);
    Q_EMIT accountSynchronized(account->name(), added, changed, removed, error);
    m_synchronization.report({account->name(), added, changed, removed, error, m_goneBooks.take(account)});
    // Unless a sync was asked for meanwhile.
    if (awaited && m_awaited.isEmpty()) {
        Q_EMIT synchronizationFinished();
        m_synchronization.finish();
    }
}
