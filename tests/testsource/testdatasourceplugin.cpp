// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testeditabledatasource.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeopleBackend/sourcesynchronization.h>
#include <LumoPeopleBackend/synchronizablesource.h>

/**
 * The test data source as a plugin: identifier "testplugin", two contacts,
 * "testplugin:alice" and "testplugin:bob", and its initial fetch already done.
 *
 * It synchronises on request, as a source of server accounts does: one account, named
 * "testplugin", whose first sync adds the two contacts; with TESTPLUGIN_SYNC_ERROR in the
 * environment the account fails with that text instead. Its account takes every change at
 * once, and answers it as a server would.
 */
class TestDataSourcePlugin : public TestEditableDataSource, public Orvel::SynchronizableSource
{
    Q_OBJECT
    Q_INTERFACES(Orvel::SynchronizableSource)
public:
    TestDataSourcePlugin(QObject *parent, const QVariantList &args)
        : TestEditableDataSource(QStringLiteral("testplugin"), parent)
    {
        Q_UNUSED(args)
        store()->addContact(QStringLiteral("testplugin:alice"), {{Orvel::AbstractContact::NameProperty, QStringLiteral("Alice")}});
        store()->addContact(QStringLiteral("testplugin:bob"), {{Orvel::AbstractContact::NameProperty, QStringLiteral("Bob")}});
        store()->finishInitialFetch(true);
    }

    bool addContact(const QVariantMap &properties) override
    {
        return answered(TestEditableDataSource::addContact(properties));
    }

    bool deleteContact(const QString &uri) override
    {
        return answered(TestEditableDataSource::deleteContact(uri));
    }

    bool canSynchronize() const override
    {
        return true;
    }

    Orvel::SourceSynchronization *synchronize() override
    {
        Orvel::SourceSynchronization::Account account;
        account.name = dataSourceId();
        account.error = qEnvironmentVariable("TESTPLUGIN_SYNC_ERROR");
        if (account.error.isEmpty() && !m_synchronized) {
            account.added = 2;
            m_synchronized = true;
        }
        m_synchronization.report(account);
        m_synchronization.finish();
        return &m_synchronization;
    }

private:
    /** A change sent to the account, which answers it once @p sent. */
    bool answered(bool sent)
    {
        if (sent) {
            m_synchronization.answerChange(dataSourceId(), QString());
        }
        return sent;
    }

    Orvel::SourceSynchronization m_synchronization;
    bool m_synchronized = false;
};

V_PLUGIN_CLASS_WITH_JSON(TestDataSourcePlugin, "testdatasourceplugin.json")

#include "testdatasourceplugin.moc"
