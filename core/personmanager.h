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
 * followed by the number. All applications of a user share the default database,
 * reached through instance().
 */
class LUMOPEOPLE_EXPORT PersonManager : public QObject
{
    Q_OBJECT
public:
    /** Opens (creating if needed) the database at @p databasePath. */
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
    /** Makes all @p ids one person; returns its URI, or a null string when nothing was merged. */
    QString mergeContacts(const QStringList &ids);

    /** Dissolves a person (person URI) or takes one contact out of its person; false when the database refused. */
    bool unmergeContact(const QString &id);

private:
    std::unique_ptr<PersonManagerPrivate> const d;
};

#endif
