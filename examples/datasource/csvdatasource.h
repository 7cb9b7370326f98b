// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CSVDATASOURCE_H
#define CSVDATASOURCE_H

#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/sourcedescription.h>

/**
 * A read-only data source: the contacts of the CSV file that LUMOPEOPLE_EXAMPLE_CSV
 * names. Its identifier, "csv", is also the scheme of its contact URIs.
 *
 * It describes itself (Orvel::SourceDescription), so that programs can name its setting
 * in their help and say why it lists nobody without knowing it.
 */
class CsvDataSource : public Orvel::BasePersonsDataSource, public Orvel::SourceDescription
{
    Q_OBJECT
    Q_INTERFACES(Orvel::SourceDescription)
public:
    CsvDataSource(QObject *parent, const QVariantList &args);

    QString dataSourceId() const override;

    /** LUMOPEOPLE_EXAMPLE_CSV */
    QVector<Setting> settings() const override;
    /** That no file is named, that it is missing, or that it holds no contact. */
    QString emptyStateText() override;
    /** None: the source is read-only. */
    QString newContactDestination() const override;
    QString logCategory() const override;
    /** True: it warns of each line it skips. */
    bool warnsPerContact() const override;

    static const QString PathVariable; ///< "LUMOPEOPLE_EXAMPLE_CSV"

protected:
    Orvel::AllContactsMonitor *createAllContactsMonitor() override;
};

#endif
