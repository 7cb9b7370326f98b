#ifndef ORVEL_PERSONSMODEL_P_H
#define ORVEL_PERSONSMODEL_P_H

#include "allcontactsmonitor.h"
#include "metacontact.h"
#include "personrowtable.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QVector>

namespace Orvel
{
class PersonsModel;

/**
 * The rows of a PersonsModel and the engine that fills them from the data sources'
 * monitors and keeps them in step with the person database.
 */
class PersonsModelPrivate : public QObject
{
    Q_OBJECT
public:
    typedef PersonRowTable::Row PersonRow;

    /** What an index shows: its person, and the contact object of the row. */
    struct Target {
        const MetaContact *person = nullptr;
        AbstractContact::Ptr contact;
        bool isContactRow = false;
    };

    explicit PersonsModelPrivate(PersonsModel *model);
    ~PersonsModelPrivate() override;

    /** Takes the monitors of all data sources, loads the rows and starts following changes. */
    void populate();

    /** The person and contact shown at @p index; no person for an index without a row. */
    Target targetOf(const QModelIndex &index) const;

    /** The row of the person with URI @p personUri, or null. */
    PersonRow *rowOf(const QString &personUri) const;

    PersonsModel *const model;
    /** Contact URI → stored person URI, from the database and its merge notifications. */
    QHash<QString, QString> personUriByContactUri;
    /**
     * Person URI → its row. Row records rather than persistent indexes: Qt walks every
     * persistent index on each row removal, which made large models slow to change.
     */
    QHash<QString, PersonRow *> personRowByPersonUri;
    /** The person rows, in row order. */
    PersonRowTable persons;
    QVector<QSharedPointer<AllContactsMonitor>> monitors;
    int finishedInitialFetches = 0;
    bool initialized = false;
    bool anyInitialFetchFailed = false;

public Q_SLOTS:
    /** One monitor finished its initial fetch; called through the monitors' signal. */
    void onMonitorInitialFetchComplete(bool success = true);

private:
    void recordInitialFetch(AllContactsMonitor *monitor, bool success, bool catchUp);
    void onContactAdded(const QString &contactUri, const AbstractContact::Ptr &contact);
    void onContactChanged(const QString &contactUri, const AbstractContact::Ptr &contact);
    void onContactRemoved(const QString &contactUri);
    void onContactAddedToPerson(const QString &contactUri, const QString &newPersonUri);
    void onContactRemovedFromPerson(const QString &contactUri);

    void loadPersons();
    void addMissingContacts(AllContactsMonitor *monitor);
    void appendPerson(const MetaContact &person);
    void addPersonRecord(const MetaContact &person);
    void removePersonRow(const QString &personUri);
    void notifyPersonChanged(const QString &personUri);
    QString personUriOf(const QString &contactUri) const;
    bool isShown(const QString &contactUri) const;
    /** Removes a contact row, then reports its person changed, or removes the person row once it is empty. */
    void removeContactRow(PersonRow *personRow, int position, const QString &contactUri);
    void insertContactRow(PersonRow *personRow, const QString &contactUri, const AbstractContact::Ptr &contact);
    void fixContactIndexesAfterRemoval(int removedRow);

    /** Monitors whose initial-fetch report was counted; a repeated report is ignored. */
    QSet<const AllContactsMonitor *> reportedMonitors;
    /** Monitors that finished while the model connected to them: they may report twice. */
    QSet<const AllContactsMonitor *> racedMonitors;
};

}

#endif
