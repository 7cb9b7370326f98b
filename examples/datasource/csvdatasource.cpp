#include "csvdatasource.h"

#include "csvcontactsmonitor.h"

CsvDataSource::CsvDataSource(QObject *parent, const QVariantList &args)
    : Orvel::BasePersonsDataSource(parent, args)
{
}

QString CsvDataSource::dataSourceId() const
{
    return QStringLiteral("csv");
}

Orvel::AllContactsMonitor *CsvDataSource::createAllContactsMonitor()
{
    return new CsvContactsMonitor(qEnvironmentVariable("LUMOPEOPLE_EXAMPLE_CSV"));
}
