#ifndef CSVDATASOURCE_H
#define CSVDATASOURCE_H

#include <LumoPeopleBackend/basepersonsdatasource.h>

/**
 * A read-only data source: the contacts of the CSV file that LUMOPEOPLE_EXAMPLE_CSV
 * names. Its identifier, "csv", is also the scheme of its contact URIs.
 */
class CsvDataSource : public Orvel::BasePersonsDataSource
{
    Q_OBJECT
public:
    CsvDataSource(QObject *parent, const QVariantList &args);

    QString dataSourceId() const override;

protected:
    Orvel::AllContactsMonitor *createAllContactsMonitor() override;
};

#endif
