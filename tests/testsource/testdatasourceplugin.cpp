#include "testeditabledatasource.h"

#include <LumoCoreAddons/vpluginfactory.h>

/**
 * The test data source as a plugin: identifier "testplugin", two contacts,
 * "testplugin:alice" and "testplugin:bob", and its initial fetch already done.
 */
class TestDataSourcePlugin : public TestEditableDataSource
{
    Q_OBJECT
public:
    TestDataSourcePlugin(QObject *parent, const QVariantList &args)
        : TestEditableDataSource(QStringLiteral("testplugin"), parent)
    {
        Q_UNUSED(args)
        store()->addContact(QStringLiteral("testplugin:alice"), {{Orvel::AbstractContact::NameProperty, QStringLiteral("Alice")}});
        store()->addContact(QStringLiteral("testplugin:bob"), {{Orvel::AbstractContact::NameProperty, QStringLiteral("Bob")}});
        store()->finishInitialFetch(true);
    }
};

V_PLUGIN_CLASS_WITH_JSON(TestDataSourcePlugin, "testdatasourceplugin.json")

#include "testdatasourceplugin.moc"
