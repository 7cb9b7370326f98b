// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testcontactstore.h"

#include "testcontactsmonitor.h"
#include "testeditablecontact.h"

using Orvel::AbstractContact;

// The kind is fixed for the store's life, as dataOf() relies on it to choose the right cast.
TestContactStore::TestContactStore(ContactKind kind)
    : m_kind(kind)
{
}

TestContactStore::~TestContactStore() = default;

QMap<QString, AbstractContact::Ptr> TestContactStore::contacts() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_contacts;
}

AbstractContact::Ptr TestContactStore::contact(const QString &uri) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_contacts.value(uri);
}

bool TestContactStore::isInitialFetchComplete() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_fetched;
}

void TestContactStore::setMonitorThread(QThread *thread)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_monitorThread = thread;
}

AbstractContact::Ptr TestContactStore::makeContact(const QVariantMap &properties) const
{
    // The reference count lives in the object itself, so the raw pointer can be handed to a second
    // smart pointer below. For a read-only contact the count goes from 1 to 2 and back to 1 on
    // return.
    const QExplicitlySharedDataPointer<TestContact> data(new TestContact(properties));
    if (m_kind == EditableContacts) {
        return AbstractContact::Ptr(new TestEditableContact(data));
    }
    return AbstractContact::Ptr(data.data());
}

// Reverses makeContact(): an editable contact leads to the TestContact it wraps, a read-only one
// is the TestContact itself. The casts are unchecked, so the contact must come from this store.
TestContact *TestContactStore::dataOf(const AbstractContact::Ptr &contact) const
{
    if (m_kind == EditableContacts) {
        return static_cast<TestEditableContact *>(contact.data())->data();
    }
    return static_cast<TestContact *>(contact.data());
}

// Inserts before announcing, so a slot that looks up the URI finds the contact. A URI already in
// use gets the new object and is announced as added again.
AbstractContact::Ptr TestContactStore::addContact(const QString &uri, const QVariantMap &properties)
{
    insertContactQuietly(uri, properties);
    const AbstractContact::Ptr contact = this->contact(uri);
    emitContactAdded(uri, contact);
    return contact;
}

void TestContactStore::insertContactQuietly(const QString &uri, const QVariantMap &properties)
{
    const AbstractContact::Ptr contact = makeContact(properties);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_contacts.insert(uri, contact);
}

// Merges the properties into the existing ones: a contact with a=1 and b=2, changed with b=3, ends
// up with a=1 and b=3. Keys cannot be removed this way.
bool TestContactStore::changeContact(const QString &uri, const QVariantMap &properties)
{
    AbstractContact::Ptr contact;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        contact = m_contacts.value(uri);
        if (!contact) {
            return false;
        }
        TestContact *const data = dataOf(contact);
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
            data->setProperty(it.key(), it.value());
        }
    }
    // Emitted after the lock is released, because a directly connected slot may call back into the
    // store and std::mutex is not recursive. The other announcements keep to the same order.
    emitContactChanged(uri, contact);
    return true;
}

// Whoever still holds the old object keeps it with its old properties, unlike after
// changeContact().
bool TestContactStore::replaceContact(const QString &uri, const QVariantMap &properties)
{
    const AbstractContact::Ptr contact = makeContact(properties);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_contacts.contains(uri)) {
            return false;
        }
        m_contacts.insert(uri, contact);
    }
    emitContactChanged(uri, contact);
    return true;
}

bool TestContactStore::removeContact(const QString &uri)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // QMap::remove() returns the number of removed entries, 0 for an unknown URI.
        if (!m_contacts.remove(uri)) {
            return false;
        }
    }
    emitContactRemoved(uri);
    return true;
}

void TestContactStore::finishInitialFetch(bool success)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The result is stored as well as reported, so that createMonitor() can pass it to a
        // monitor made later.
        m_fetched = true;
        m_fetchSucceeded = success;
    }
    if (TestContactsMonitor *monitor = liveMonitor()) {
        monitor->reportInitialFetch(success);
    }
}

void TestContactStore::emitContactAdded(const QString &uri, const AbstractContact::Ptr &contact)
{
    if (TestContactsMonitor *monitor = liveMonitor()) {
        Q_EMIT monitor->contactAdded(uri, contact);
    }
}

void TestContactStore::emitContactChanged(const QString &uri, const AbstractContact::Ptr &contact)
{
    if (TestContactsMonitor *monitor = liveMonitor()) {
        Q_EMIT monitor->contactChanged(uri, contact);
    }
}

void TestContactStore::emitContactRemoved(const QString &uri)
{
    if (TestContactsMonitor *monitor = liveMonitor()) {
        Q_EMIT monitor->contactRemoved(uri);
    }
}

// The new monitor takes the place of an earlier one, which can still list the contacts but gets no
// more events. shared_from_this() requires that a shared pointer already owns the store.
TestContactsMonitor *TestContactStore::createMonitor()
{
    auto *const monitor = new TestContactsMonitor(shared_from_this());
    bool fetched;
    bool succeeded;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_monitor = monitor;
        fetched = m_fetched;
        succeeded = m_fetchSucceeded;
        if (m_monitorThread) {
            // Qt lets an object be pushed only from the thread it lives in, which here is the
            // calling thread that has just made it.
            monitor->moveToThread(m_monitorThread);
        }
    }
    if (fetched) {
        // Runs outside the lock, and before the caller has the pointer and can connect to the
        // monitor.
        monitor->reportInitialFetch(succeeded);
    }
    return monitor;
}

void TestContactStore::forgetMonitor(TestContactsMonitor *monitor)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A monitor that a newer one has displaced must not clear the newer one's registration.
    if (m_monitor == monitor) {
        m_monitor = nullptr;
    }
}

TestContactsMonitor *TestContactStore::liveMonitor() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_monitor;
}
