// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONSMODEL_P_H
#define ORVEL_PERSONSMODEL_P_H

#include <LumoPeopleBackend/allcontactsmonitor.h>
#include "metacontact.h"
#include "personrowindex.h"
#include "personrowtable.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QVector>

#include <memory>

class PersonManager;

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
    /** A contact URI and its object, as a source announced them. */
    typedef QPair<QString, AbstractContact::Ptr> ContactEntry;
    typedef QVector<ContactEntry> ContactEntries;

    /**
     * How many contacts the sources may add in one pass of the event loop before the model
     * gathers the rest of that pass's additions into one insertion when it ends: a few are
     * rows at once, a burst does not cost a sorting view one insertion per contact. Kept
     * small, as a sorting proxy places a run of rows among rows it shows already at a cost
     * that grows with each of them.
     */
    static constexpr int AdditionsShownAtOnce = 4;
    /**
     * How many contacts of the listing a source hands over at the end of its initial fetch
     * the model groups, names or makes rows for in one pass of the event loop. A longer listing is taken
     * in over several passes and shown in one insertion after the last, before the model
     * reports that it is initialized: no pass blocks the event loop for long.
     */
    static constexpr int ListedContactsPerPass = 5000;

    explicit PersonsModelPrivate(PersonsModel *model);
    ~PersonsModelPrivate() override;

    /** Takes the monitors of all data sources, loads the rows and starts following changes. */
    void populate();

    /**
     * The person row shown at @p index or holding it, or null where there is no row.
     * @p contactPosition is set to the position of the row's contact, -1 on person rows.
     */
    PersonRow *personAt(const QModelIndex &index, int *contactPosition) const;
    /** The display name of a person row, asked of its person contact once per change. */
    static QVariant nameOf(PersonRow *personRow);

    /** The row of the person with URI @p personUri, or null. */
    PersonRow *rowOf(const QString &personUri) const;
    /** The row shown at the person row index @p personIndex; null for other indexes. */
    PersonRow *rowAt(const QModelIndex &personIndex) const;
    /** The person row that the contact row @p index belongs to; null for other indexes. */
    static PersonRow *personRowOf(const QModelIndex &index);

    PersonsModel *const model;
    /** Contact URI → stored person URI, from the database and its merge notifications. */
    QHash<QString, QString> personUriByContactUri;
    /**
     * Person URI → its row. Row records rather than persistent indexes: Qt walks every
     * persistent index on each row removal, which made large models slow to change. Also
     * holds the rows made for a listing not shown yet; rowOf() finds only rows shown.
     */
    PersonRowIndex personRowByPersonUri;
    /** The person rows, in row order. */
    PersonRowTable persons;
    QVector<QSharedPointer<AllContactsMonitor>> monitors;
    int finishedInitialFetches = 0;
    bool initialized = false;
    bool anyInitialFetchFailed = false;

private:
    /** Contacts to show, as rows or as children of rows, gathered before any is shown. */
    struct NewRows {
        /** Person rows that gain children, in the order of their first new child. */
        QVector<PersonRow *> grownRows;
        QHash<PersonRow *, ContactEntries> newChildren;
        /** New persons, in the order their first contact came. */
        QVector<MetaContact> newPersons;
        /** The position in newPersons of each stored person among them. */
        QHash<QString, int> newStoredPersons;
    };
    /** A listing at the end of an initial fetch, taken in over several passes of the event loop. */
    struct Listing {
        ContactEntries contacts;
        /** How many of the contacts are grouped into rows. */
        int grouped = 0;
        NewRows rows;
        /** The names of rows.newPersons, as far as named. */
        QVector<QVariant> names;
        /** Those names as text, null for a person without a name: what the order compares. */
        QVector<QString> sortNames;
        /** The positions in rows.newPersons of those named, in the order of their names. */
        QVector<int> order;
        /** The rows of the first persons in that order, made; known by URI, not shown yet. */
        std::vector<std::unique_ptr<PersonRow>> madeRows;
        bool fetchSucceeded = true;
    };

    void recordInitialFetch(AllContactsMonitor *monitor, bool success, bool catchUp);
    /** Counts a finished initial fetch; reports the model initialized after the last one. */
    void countInitialFetch(bool success);
    void onContactAdded(const QString &contactUri, const AbstractContact::Ptr &contact);
    void onContactChanged(const QString &contactUri, const AbstractContact::Ptr &contact);
    void onContactRemoved(const QString &contactUri);
    void onContactAddedToPerson(const QString &contactUri, const QString &newPersonUri);
    void onContactRemovedFromPerson(const QString &contactUri);

    /**
     * Moves the merges of @p stored and the distinct pairs stored under an earlier form of
     * their contacts' URIs to the form of now; whether it tried, so that @p stored is stale.
     */
    bool replaceEarlierContactUris(PersonManager *manager, const QMultiHash<QString, QString> &stored);
    void loadPersons();
    /** The contacts a source lists at the end of its initial fetch that it never announced. */
    ContactEntries missingContacts(AllContactsMonitor *monitor) const;
    /** Takes in the next part of the listing in this pass of the event loop, the rest in the next passes. */
    void takeInListing();
    /** Groups, names or makes the rows of the next part of the listing; shows it and counts its fetch after the last part. */
    void takeInListingPart();
    /** Takes in the rest of the listing at once: every other change comes after it. */
    void finishListing();
    /** Shows an added contact at once, or with the rest of a burst when this pass of the event loop ends. */
    void addContact(const QString &contactUri, const AbstractContact::Ptr &contact);
    /**
     * Shows the contacts added but not shown yet: new children of a person as one run
     * at its end, new persons as one run of rows at the end. Every other change calls
     * this first, so changes still take effect in the order the sources made them.
     */
    void showAddedContacts();
    /** Adds @p entry to @p rows: to a shown person, to a new stored person, or as a new person. */
    void gather(NewRows *rows, const ContactEntry &entry) const;
    /** Shows @p rows. */
    void showNewRows(const NewRows &rows);
    /** Appends rows for @p newPersons, one insertion for all. */
    void appendPersons(const QVector<MetaContact> &newPersons);
    void removePersonRow(const QString &personUri);
    void notifyPersonChanged(const QString &personUri);
    QString personUriOf(const QString &contactUri) const;
    bool isShown(const QString &contactUri) const;
    /**
     * Removes the row of @p contactUri, at @p position among the contacts of @p personRow, then
     * reports its person changed, or removes the person row once it is empty.
     */
    void removeContactRow(PersonRow *personRow, int position, const QString &contactUri);
    /** Appends @p contacts as the last children of @p personRow, then reports the person changed. */
    void appendContactRows(PersonRow *personRow, const ContactEntries &contacts);

    /** Monitors whose initial-fetch report was counted; a repeated report is ignored. */
    QSet<const AllContactsMonitor *> reportedMonitors;
    /** Monitors that finished while the model connected to them: they may report twice. */
    QSet<const AllContactsMonitor *> racedMonitors;
    /** Contacts added but not shown yet, in the order they came; see showAddedContacts(). */
    ContactEntries addedContacts;
    QSet<QString> addedContactUris;
    /** Contacts added in this pass of the event loop; counted from the pass's first addition. */
    int additionsThisPass = 0;
    /** The listing being taken in, if any; no other contact waits to be shown meanwhile. */
    std::unique_ptr<Listing> listing;
};

}

#endif
