// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTCONTACTSTORE_H
#define TESTCONTACTSTORE_H

#include "lumopeopletestsource_export.h"
#include "testcontact.h"

#include <QMap>
#include <QPointer>
#include <QThread>

#include <memory>
#include <mutex>

class TestContactsMonitor;

/**
 * The contacts of one test data source and the script of its monitor's events.
 *
 * Every function may be called from any thread. The scripted functions change the
 * contacts and then announce the change through the source's live all-contacts monitor,
 * emitting from the calling thread; the emit... functions announce without changing
 * anything, to play a misbehaving source. With no live monitor nothing is announced.
 * A monitor created after the initial fetch starts out complete.
 */
class LUMOPEOPLETESTSOURCE_EXPORT TestContactStore : public std::enable_shared_from_this<TestContactStore>
{
public:
    enum ContactKind {
        ReadOnlyContacts, ///< contacts are plain AbstractContact objects
        EditableContacts, ///< contacts are AbstractEditableContact objects
    };

    explicit TestContactStore(ContactKind kind);
    ~TestContactStore();

    QMap<QString, Orvel::AbstractContact::Ptr> contacts() const;
    /** The object handed out for @p uri, or null. */
    Orvel::AbstractContact::Ptr contact(const QString &uri) const;
    bool isInitialFetchComplete() const;

    /** Monitors created from now on are moved to @p thread (null: they stay where they are made). */
    void setMonitorThread(QThread *thread);

    /** Adds a contact and announces it; the new object. */
    Orvel::AbstractContact::Ptr addContact(const QString &uri, const QVariantMap &properties);
    /** Adds a contact without announcing it, as a source that fills its listing during the initial fetch. */
    void insertContactQuietly(const QString &uri, const QVariantMap &properties);
    /** Changes a contact in place and announces it with the same object; false for an unknown URI. */
    bool changeContact(const QString &uri, const QVariantMap &properties);
    /** Replaces a contact by a new object and announces it with that object; false for an unknown URI. */
    bool replaceContact(const QString &uri, const QVariantMap &properties);
    /** Removes a contact and announces it; false for an unknown URI. */
    bool removeContact(const QString &uri);
    /** Ends the initial fetch and reports it; calling it again reports again. */
    void finishInitialFetch(bool success);

    void emitContactAdded(const QString &uri, const Orvel::AbstractContact::Ptr &contact);
    void emitContactChanged(const QString &uri, const Orvel::AbstractContact::Ptr &contact);
    void emitContactRemoved(const QString &uri);

    /** A new all-contacts monitor over this store; the caller owns it. */
    TestContactsMonitor *createMonitor();
    /** Called by a dying monitor. */
    void forgetMonitor(TestContactsMonitor *monitor);

private:
    Orvel::AbstractContact::Ptr makeContact(const QVariantMap &properties) const;
    TestContact *dataOf(const Orvel::AbstractContact::Ptr &contact) const;
    TestContactsMonitor *liveMonitor() const;

    const ContactKind m_kind;
    mutable std::mutex m_mutex;
    QMap<QString, Orvel::AbstractContact::Ptr> m_contacts;
    bool m_fetched = false;
    bool m_fetchSucceeded = false;
    QThread *m_monitorThread = nullptr;
    TestContactsMonitor *m_monitor = nullptr;
};

#endif
