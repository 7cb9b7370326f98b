// SPDX-License-Identifier: LGPL-2.1-or-later
// A data source plugin that cannot be loaded: it reads a variable that no library
// defines, and data references are resolved when the library loads.
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoCoreAddons/vpluginfactory.h>

extern int lumoTestVariableDefinedNowhere;

class BrokenDataSource : public Orvel::BasePersonsDataSource
{
    Q_OBJECT
public:
    BrokenDataSource(QObject *parent, const QVariantList &args)
        : Orvel::BasePersonsDataSource(parent, args)
    {
    }

    QString dataSourceId() const override
    {
        return QString::number(lumoTestVariableDefinedNowhere);
    }

protected:
    Orvel::AllContactsMonitor *createAllContactsMonitor() override
    {
        return new Orvel::AllContactsMonitor;
    }
};

V_PLUGIN_CLASS_WITH_JSON(BrokenDataSource, "brokendatasource.json")

#include "brokendatasource.moc"
