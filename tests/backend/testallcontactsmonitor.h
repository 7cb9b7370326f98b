// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTALLCONTACTSMONITOR_H
#define TESTALLCONTACTSMONITOR_H

#include <LumoPeopleBackend/allcontactsmonitor.h>

/** An all-contacts monitor whose listing and notifications the test drives by hand. */
class TestAllContactsMonitor : public Orvel::AllContactsMonitor
{
public:
    QMap<QString, Orvel::AbstractContact::Ptr> contacts() override
    {
        return m_contacts;
    }

    /** Puts @p contact into the listing without announcing it, as during the initial fetch. */
    void list(const QString &uri, const Orvel::AbstractContact::Ptr &contact)
    {
        m_contacts.insert(uri, contact);
    }

    void add(const QString &uri, const Orvel::AbstractContact::Ptr &contact)
    {
        m_contacts.insert(uri, contact);
        Q_EMIT contactAdded(uri, contact);
    }

    void change(const QString &uri, const Orvel::AbstractContact::Ptr &contact)
    {
        m_contacts.insert(uri, contact);
        Q_EMIT contactChanged(uri, contact);
    }

    void remove(const QString &uri)
    {
        m_contacts.remove(uri);
        Q_EMIT contactRemoved(uri);
    }

    void finishInitialFetch(bool success)
    {
        emitInitialFetchComplete(success);
    }

private:
    QMap<QString, Orvel::AbstractContact::Ptr> m_contacts;
};

#endif
