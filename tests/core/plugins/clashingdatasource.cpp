// SPDX-License-Identifier: LGPL-2.1-or-later
// A data source plugin whose identifier the test also registers by hand. It counts its
// live instances in the application's property "clashingSourcesAlive".
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoCoreAddons/vpluginfactory.h>

#include <QCoreApplication>

namespace
{
const char s_aliveProperty[] = "clashingSourcesAlive";

void countInstance(int change)
{
    QCoreApplication *const app = QCoreApplication::instance();
    app->setProperty(s_aliveProperty, app->property(s_aliveProperty).toInt() + change);
}
}

class ClashingDataSource : public Orvel::BasePersonsDataSource
{
    Q_OBJECT
public:
    ClashingDataSource(QObject *parent, const QVariantList &args)
        : Orvel::BasePersonsDataSource(parent, args)
    {
        countInstance(+1);
    }

    ~ClashingDataSource() override
    {
        countInstance(-1);
    }

    QString dataSourceId() const override
    {
        return QStringLiteral("handmade");
    }

protected:
    Orvel::AllContactsMonitor *createAllContactsMonitor() override
    {
        return new Orvel::AllContactsMonitor;
    }
};

V_PLUGIN_CLASS_WITH_JSON(ClashingDataSource, "clashingdatasource.json")

#include "clashingdatasource.moc"
