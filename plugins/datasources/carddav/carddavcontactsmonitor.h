// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVCONTACTSMONITOR_H
#define CARDDAVCONTACTSMONITOR_H

#include <LumoPeopleBackend/allcontactsmonitor.h>

#include <QSet>
#include <QVector>

class CardDavAccountSource;

/**
 * Publishes the contacts of the CardDAV accounts. Its first listing is complete once every
 * account has read its cache or, never synchronised, ended its first sync; it succeeds
 * unless such a first sync failed.
 */
class CardDavContactsMonitor : public Orvel::AllContactsMonitor
{
    Q_OBJECT
public:
    explicit CardDavContactsMonitor(const QVector<CardDavAccountSource *> &accounts);
    ~CardDavContactsMonitor() override;

    QMap<QString, Orvel::AbstractContact::Ptr> contacts() override;

private:
    void accountReady(CardDavAccountSource *account, bool success);

    QVector<CardDavAccountSource *> const m_accounts;
    QSet<CardDavAccountSource *> m_waiting;
    bool m_success = true;
};

#endif
