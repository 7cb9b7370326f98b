// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTCONTACT_H
#define TESTCONTACT_H

#include <LumoPeopleBackend/abstractcontact.h>

#include <QAtomicInt>
#include <QVariantMap>

/** A read-only contact answering from a fixed map; counts its destruction when asked to. */
class TestContact : public Orvel::AbstractContact
{
public:
    explicit TestContact(const QVariantMap &properties, QAtomicInt *destroyed = nullptr)
        : m_properties(properties)
        , m_destroyed(destroyed)
    {
    }

    ~TestContact() override
    {
        if (m_destroyed) {
            m_destroyed->ref();
        }
    }

    QVariant customProperty(const QString &key) const override
    {
        return m_properties.value(key);
    }

    static Ptr named(const QString &name, QAtomicInt *destroyed = nullptr)
    {
        return Ptr(new TestContact({{NameProperty, name}}, destroyed));
    }

    /** The name of @p contact, or a null string when there is no contact. */
    static QString nameOf(const Ptr &contact)
    {
        return contact ? contact->customProperty(NameProperty).toString() : QString();
    }

private:
    const QVariantMap m_properties;
    QAtomicInt *const m_destroyed;
};

#endif
