// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcontactsmonitor.h"

#include "carddavaccountsource.h"

CardDavContactsMonitor::CardDavContactsMonitor(const QVector<CardDavAccountSource *> &accounts)
    : m_accounts(accounts)
{
    for (CardDavAccountSource *account : accounts) {
        connect(account, &CardDavAccountSource::contactAdded, this, &AllContactsMonitor::contactAdded);
        connect(account, &CardDavAccountSource::contactChanged, this, &AllContactsMonitor::contactChanged);
        connect(account, &CardDavAccountSource::contactRemoved, this, &AllContactsMonitor::contactRemoved);
        if (!account->isReady()) {
            m_waiting.insert(account);
            connect(account, &CardDavAccountSource::synchronized, this,
                    [this, account](const CardDavAddressBook::Changes &, const QString &error) {
                        accountReady(account, error.isEmpty());
                    });
        }
    }
    if (m_waiting.isEmpty()) {
        // Nobody can listen yet inside the constructor.
        QMetaObject::invokeMethod(
            this, [this] { emitInitialFetchComplete(true); }, Qt::QueuedConnection);
    }
}

CardDavContactsMonitor::~CardDavContactsMonitor() = default;

QMap<QString, Orvel::AbstractContact::Ptr> CardDavContactsMonitor::contacts()
{
    QMap<QString, Orvel::AbstractContact::Ptr> result;
    for (const CardDavAccountSource *account : m_accounts) {
        // A URI present in two accounts' maps keeps the contact of the later account.
        result.insert(account->contacts());
    }
    return result;
}

void CardDavContactsMonitor::accountReady(CardDavAccountSource *account, bool success)
{
    // The connection stays after the first sync, so later syncs arrive here too; the set no longer
    // holds the account and they are ignored.
    if (!m_waiting.remove(account)) {
        return;
    }
    // One failure keeps the result false, whatever the remaining accounts report.
    m_success &= success;
    if (m_waiting.isEmpty()) {
        emitInitialFetchComplete(m_success);
    }
}
