// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_IDRESOLVER_H
#define LUMOPEOPLE_IDRESOLVER_H

#include <QString>
#include <QStringList>

class PersonCatalog;

/**
 * Turns the IDs a user types into the URIs the library knows. An ID is a person URI
 * ("orvel://4"), a contact URI that a data source listed (or listed in an earlier form,
 * see Orvel::ContactUriMigration), or the path of a vCard file (relative or absolute, or a
 * file: URL) that holds exactly one contact.
 */
class IdResolver
{
public:
    explicit IdResolver(const PersonCatalog *catalog);

    /** Whether contact URIs that no source lists are accepted when the person database holds them. */
    void setAcceptStoredContacts(bool accept);

    /** The person or contact URI that @p id names, or a null string with errorText() set. */
    QString resolve(const QString &id);
    QString errorText() const;

    /**
     * The URIs of the contacts that a command about @p ids needs listed: those the IDs
     * name and every contact of their persons, in the forms stored and of now. Asks only
     * the person database and the data sources that can tell (Orvel::ContactSelection)
     * which contacts a file holds; false when one of those cannot tell without listing all.
     */
    static bool contactsInvolved(const QStringList &ids, QStringList *uris);

private:
    QString resolveFile(const QString &id, const QString &path);
    /** The URI of now of @p uri, a URI of an earlier form of the source of @p scheme; else a null string. */
    static QString currentUriOf(const QString &uri, const QString &scheme);
    QString fail(const QString &message);

    const PersonCatalog *const m_catalog;
    bool m_acceptStoredContacts = false;
    QString m_errorText;
};

#endif
