#ifndef PERSONMANAGER_H
#define PERSONMANAGER_H

#include "lumopeople_export.h"

#include <QMultiHash>
#include <QObject>
#include <QStringList>

#include <memory>

class PersonManagerPrivate;

/**
 * The persistent store of which contacts form one person.
 *
 * An SQLite table maps contact URIs to person numbers; a person URI is "orvel://"
 * followed by the number in canonical decimal form (positive, no sign, no leading
 * zeros). Any identifier with that prefix is treated as a person URI; one whose number
 * is malformed names no person. All applications of a user share the default database,
 * reached through instance(); merges from several processes are serialised by the
 * database, each in one write transaction.
 */
class LUMOPEOPLE_EXPORT PersonManager : public QObject
{
    Q_OBJECT
public:
    /**
     * Opens (creating if needed) the database at @p databasePath. When the file cannot
     * be opened or is not an SQLite database, a warning is logged, the file is left
     * untouched and every later operation fails.
     */
    explicit PersonManager(const QString &databasePath, QObject *parent = nullptr);
    ~PersonManager() override;

    /**
     * The process-wide instance, created on the first call. An empty @p databasePath
     * selects the user's default database; later calls ignore the argument.
     */
    static PersonManager *instance(const QString &databasePath = QString());

    /** Every stored row: person URI → contact URI, one entry per contact. */
    QMultiHash<QString, QString> allPersons() const;

    /** The contact URIs stored for one person; empty for anything that is not a person URI. */
    QStringList contactsForPersonUri(const QString &personUri) const;

    /** The person URI holding @p contactUri, or a null string. */
    QString personUriForContact(const QString &contactUri) const;

Q_SIGNALS:
    void contactRemovedFromPerson(const QString &contactUri);
    void contactAddedToPerson(const QString &contactUri, const QString &newPersonUri);

public Q_SLOTS:
    /**
     * Makes all @p ids one person in one write transaction: the first person URI among
     * them survives, or a new person is made of contacts alone. Returns the person's
     * URI and then announces every contact that changed person. Returns a null string,
     * having changed and announced nothing, for fewer than two ids, a malformed person
     * URI, a contact that is already stored, or a database failure.
     */
    QString mergeContacts(const QStringList &ids);

    /**
     * Dissolves a person (person URI) or takes one contact out of its person, announcing
     * each contact that left. True also for an identifier stored nowhere; false, with a
     * warning and no announcement, when the database refused the deletion.
     */
    bool unmergeContact(const QString &id);

private:
    PersonManager(const QString &databasePath, const QString &connectionName, QObject *parent);

    std::unique_ptr<PersonManagerPrivate> const d;
};

#endif
