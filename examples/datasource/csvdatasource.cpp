// SPDX-License-Identifier: LGPL-2.1-or-later
#include "csvdatasource.h"

#include "csvcontactsmonitor.h"
#include "csvlogging.h"

#include <QFileInfo>

// Connects the CSV file named by an environment variable to the people framework.
// createAllContactsMonitor() passes the path to the monitor that does the reading, and the other
// methods describe the source to programs.
const QString CsvDataSource::PathVariable = QStringLiteral("LUMOPEOPLE_EXAMPLE_CSV");

CsvDataSource::CsvDataSource(QObject *parent, const QVariantList &args)
    : Orvel::BasePersonsDataSource(parent, args)
{
}

QString CsvDataSource::dataSourceId() const
{
    return QStringLiteral("csv");
}

QVector<Orvel::SourceDescription::Setting> CsvDataSource::settings() const
{
    return {{PathVariable, QStringLiteral("the CSV file of contacts to read, one id,name,email,phone a line"), QStringLiteral("no file")}};
}

QString CsvDataSource::emptyStateText()
{
    const QString path = qEnvironmentVariable(qPrintable(PathVariable));
    // The order matters: the second test relies on a path being set, and the last message on an
    // existing file. A directory fails isFile() and so counts as missing.
    if (path.isEmpty()) {
        return QStringLiteral("no CSV file: %1 is not set").arg(PathVariable);
    }
    if (!QFileInfo(path).isFile()) {
        return QStringLiteral("no CSV file: \"%1\", which %2 names, does not exist").arg(path, PathVariable);
    }
    return QStringLiteral("the CSV file \"%1\" holds no contacts").arg(path);
}

QString CsvDataSource::newContactDestination() const
{
    return QString();
}

QString CsvDataSource::logCategory() const
{
    return QString::fromLatin1(LUMO_EXAMPLE_CSV().categoryName());
}

bool CsvDataSource::warnsPerContact() const
{
    return true;
}

Orvel::AllContactsMonitor *CsvDataSource::createAllContactsMonitor()
{
    // Without the variable the path is empty; the monitor then fails to open it and reports an
    // unsuccessful fetch with no contacts.
    return new CsvContactsMonitor(qEnvironmentVariable(qPrintable(PathVariable)));
}
