// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CSVCONTACTSMONITOR_H
#define CSVCONTACTSMONITOR_H

#include <LumoPeopleBackend/allcontactsmonitor.h>

/**
 * Every contact of one CSV file, read once.
 *
 * Each line is "id,name,email,phone"; empty lines and lines starting with '#' are
 * skipped. The contact URI is "csv:" and the percent-encoded id, so a contact keeps its
 * URI, and its merges, when lines move or other lines change. The file is not watched:
 * a source that follows its data announces each change with contactAdded(),
 * contactChanged() or contactRemoved().
 */
class CsvContactsMonitor : public Orvel::AllContactsMonitor
{
    Q_OBJECT
public:
    explicit CsvContactsMonitor(const QString &path);

    QMap<QString, Orvel::AbstractContact::Ptr> contacts() override;

private:
    /** Reads the file into m_contacts; false, with a warning, when it cannot be read. */
    bool read(const QString &path);

    QMap<QString, Orvel::AbstractContact::Ptr> m_contacts;
};

#endif
