// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONMANAGER_H
#define ORVEL_PERSONMANAGER_H

#include <LumoPeople/lumopeople_export.h>

#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <memory>

class PersonManagerPrivate;

/**
 * The persistent store of which contacts form one person.
 *
 * An SQLite table maps contact URIs to person numbers; a person URI is "orvel://"
 * followed by the number in canonical decimal form (positive, no sign, no leading
 * zeros). Any identifier with that prefix is treated as a person URI; one whose number
 * is malformed names no person, and so does one under which no contact is stored. A
 * number is handed out once: a new person never gets the number of one that existed
 * before, so a person URI kept by an application never comes to name somebody else.
 *
 * All applications of a user share the default database, reached through instance();
 * merges from several processes are serialised by the database, each in one write
 * transaction. Changes that other processes commit are announced through the same
 * signals as this object's own, from the event loop, shortly after the commit: every
 * object connected to them follows the database live.
 *
 * When the manager goes away, and for the instance when the application object is
 * destroyed, the database's write-ahead log is folded back into the file and the
 * connection closed, as far as that disturbs no other process.
 */
class LUMOPEOPLE_EXPORT PersonManager : public QObject
{
    Q_OBJECT
public:
    /** Why the database cannot be used, or why the last change was refused. */
    enum class Failure {
        /** Nothing failed. */
        None,
        /** A person URI of the merge names no stored person (lastFailureUri()). */
        NotAPerson,
        /** A contact of the merge already belongs to a person: lastFailureContact() is in lastFailureUri(). */
        ContactInPerson,
        /** The merge names fewer than two distinct persons and contacts. */
        TooFewIds,
        /** Another program held the database for longer than the busy timeout. */
        Busy,
        /** The database file or its folder is not writable; queries still work. */
        ReadOnly,
        /** The file is another program's database (tables, none of them ours); it was left untouched. */
        NotAPersonDatabase,
        /** A directory, no database, corrupt, a folder that cannot be made, or failing to read or write. */
        Unusable,
        /** A pair declared distinct names a person URI, or one contact twice (lastFailureUri()). */
        NotAContactPair,
        /** The disk holding the database is full: nothing could be written, and the file is not damaged by it. */
        DiskFull,
    };

    /**
     * Opens (creating if needed) the database at @p databasePath; a missing folder is
     * not created. A file that is no person database is left untouched: see isUsable().
     */
    explicit PersonManager(const QString &databasePath, QObject *parent = nullptr);
    ~PersonManager() override;

    /**
     * The process-wide instance, created on the first call. An empty @p databasePath
     * selects the user's default database, whose folder is created; later calls ignore
     * the argument.
     */
    static PersonManager *instance(const QString &databasePath = QString());

    /** Whether the database opened and is a person database; when false, every query is empty and every change fails. */
    bool isUsable() const;
    /** Why the database is not usable: NotAPersonDatabase, ReadOnly (an empty file that cannot be set up), Busy, DiskFull or Unusable; None when usable. */
    Failure databaseFailure() const;

    /**
     * Why the last change, or the last query of the stored persons (allPersons(),
     * contactsForPersonUri(), personUriForContact()), failed; None after a success. A
     * query that fails answers as if nothing were stored, so a caller to whom that
     * matters asks here: Unusable after a query of a usable database means it is damaged.
     */
    Failure lastFailure() const;
    /** For NotAPerson the person URI that names no person; for ContactInPerson the person holding the contact; otherwise empty. */
    QString lastFailureUri() const;
    /** For ContactInPerson the contact that is already in a person; otherwise empty. */
    QString lastFailureContact() const;

    /**
     * How long a change waits for another process to release the database before it
     * fails with Busy; 10 seconds unless changed. A short wait first and a longer one on
     * retry lets an interactive program say why it waits.
     */
    void setBusyTimeout(int milliseconds);

    /** Every stored row: person URI → contact URI, one entry per contact; empty, logged, when they cannot be read (lastFailure()). */
    QMultiHash<QString, QString> allPersons() const;

    /** The contact URIs stored for one person; empty for anything that is not a person URI. */
    QStringList contactsForPersonUri(const QString &personUri) const;

    /** The person URI holding @p contactUri, or a null string. */
    QString personUriForContact(const QString &contactUri) const;

    /**
     * Every pair of contacts declared different persons, each with the smaller URI
     * first, in ascending order; empty when the database is not usable.
     */
    QList<QPair<QString, QString>> distinctPairs() const;

    /**
     * Stores the contacts of @p currentUris (stored URI → URI of now) under their URIs of
     * now, each in its person and in the pairs declared distinct, in one write transaction:
     * for data sources whose contact URIs changed form. A contact not stored in a person, or
     * whose URI of now is stored in one already, stays in the persons as it is. Each contact
     * moved is announced as leaving its person under the stored URI and joining it under
     * the new one, each pair as forgotten and recorded anew. False, with a warning, when the
     * database refused.
     */
    bool replaceContactUris(const QHash<QString, QString> &currentUris);

    /**
     * Declares every contact of @p contactUris a different person from every contact of
     * @p otherContactUris, as recordDistinctPair() does for each pair, all in one write
     * transaction: when the database refuses one pair, none is stored or announced.
     * True, writing nothing, when either list is empty. False, with NotAContactPair and
     * nothing written, when a URI is a person URI or in both lists.
     */
    bool recordDistinctContacts(const QStringList &contactUris, const QStringList &otherContactUris);

Q_SIGNALS:
    void contactRemovedFromPerson(const QString &contactUri);
    void contactAddedToPerson(const QString &contactUri, const QString &newPersonUri);
    /** The two contacts were declared different persons; @p contactUri is the smaller URI. */
    void distinctPairRecorded(const QString &contactUri, const QString &otherContactUri);
    /** The two contacts are no longer declared different persons; @p contactUri is the smaller URI. */
    void distinctPairForgotten(const QString &contactUri, const QString &otherContactUri);

public Q_SLOTS:
    /**
     * Makes all @p ids one person in one write transaction: the first person URI among
     * them survives, or a new person is made of contacts alone. Returns the person's
     * URI and then announces every contact that changed person. One stored person named
     * more than once, and nothing else, is returned as it is, with nothing written.
     * Returns a null string, having changed nothing, when the ids name fewer than two
     * distinct persons and contacts, a person URI names no stored person, a contact is
     * already stored, or the database fails; lastFailure() says which, and only a failing
     * database is logged.
     * Changes another process made before are announced first, whatever the outcome.
     */
    QString mergeContacts(const QStringList &ids);

    /**
     * Dissolves a person (person URI) or takes one contact out of its person, in one
     * write transaction, announcing each contact that left. True also for an
     * identifier stored nowhere; false, with a warning and no announcement, when the
     * database refused the deletion (lastFailure() says why).
     */
    bool unmergeContact(const QString &id);

    /**
     * Declares that the contacts @p contactUri and @p otherContactUri are different
     * persons, whichever persons they belong to, so that the extended duplicates
     * search never proposes to merge their persons. The order does not matter; a pair
     * declared before stays, unannounced. False, with NotAContactPair, for a person
     * URI or one contact twice, and when the database refused it (lastFailure()).
     */
    bool recordDistinctPair(const QString &contactUri, const QString &otherContactUri);

    /** Takes back such a declaration; true also when there was none (unannounced). */
    bool forgetDistinctPair(const QString &contactUri, const QString &otherContactUri);

protected:
    /** Connecting to a signal starts following the changes other processes make. */
    void connectNotify(const QMetaMethod &signal) override;

private:
    PersonManager(const QString &databasePath, const QString &connectionName, QObject *parent);
    static void closeInstance();

    std::unique_ptr<PersonManagerPrivate> const d;
};

#endif
