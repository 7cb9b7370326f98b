// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeopleBackend/allcontactsmonitor.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>

#include <QTimer>

// A source of two fixed contacts, written the way an outside plugin author would.
class ConsumerContact : public Orvel::AbstractContact
{
public:
    explicit ConsumerContact(const QString &name)
        : m_name(name)
    {
    }
    QVariant customProperty(const QString &key) const override
    {
        // An invalid variant stands for a property that the contact does not have.
        return key == NameProperty ? QVariant(m_name) : QVariant();
    }

private:
    const QString m_name;
};

class ConsumerMonitor : public Orvel::AllContactsMonitor
{
public:
    ConsumerMonitor()
    {
        // Nobody can be connected to the monitor while it is being constructed, so the signal
        // waits for the event loop.
        QTimer::singleShot(0, this, [this] { emitInitialFetchComplete(true); });
    }
    QMap<QString, Orvel::AbstractContact::Ptr> contacts() override
    {
        // The keys are the contact URIs that main.cpp merges. Each call makes new contact objects,
        // owned by the returned pointers.
        return {{QStringLiteral("consumer://ada"), Orvel::AbstractContact::Ptr(new ConsumerContact(QStringLiteral("Ada")))},
                {QStringLiteral("consumer://bob"), Orvel::AbstractContact::Ptr(new ConsumerContact(QStringLiteral("Bob")))}};
    }
};

class ConsumerDataSource : public Orvel::BasePersonsDataSource
{
public:
    ConsumerDataSource(QObject *parent, const QVariantList &args)
        : Orvel::BasePersonsDataSource(parent, args)
    {
    }
    QString dataSourceId() const override
    {
        // main.cpp looks the source up by this id.
        return QStringLiteral("consumer");
    }

protected:
    Orvel::AllContactsMonitor *createAllContactsMonitor() override
    {
        return new ConsumerMonitor;
    }
};

// The factory passes a parent and an argument list, so the constructor has to keep taking both.
V_PLUGIN_CLASS_WITH_JSON(ConsumerDataSource, "consumerdatasource.json")

#include "consumerdatasource.moc"
