// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_PERSONCATALOG_H
#define LUMOPEOPLE_PERSONCATALOG_H

#include <LumoPeopleBackend/abstractcontact.h>

#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QVector>

namespace Orvel
{
class PersonsModel;
}

/**
 * The persons of all data sources, loaded once for one command: a persons model, and
 * the contacts as the sources listed them; all of them, or those a command selected.
 */
class PersonCatalog : public QObject
{
    Q_OBJECT
public:
    explicit PersonCatalog(QObject *parent = nullptr);
    ~PersonCatalog() override;

    /**
     * Before load(): makes the data sources that can (Orvel::ContactSelection) list only
     * the contacts that a command about @p ids needs (IdResolver::contactsInvolved()), so
     * that a command about one person of a large address book reads only a few files.
     */
    void selectFor(const QStringList &ids);
    /** Loads the data sources; ready() follows from the event loop. */
    void load();

    Orvel::PersonsModel *model() const;

    /** The person row of @p uri (a person URI or the URI of one of its contacts), or an invalid index. */
    QModelIndex findPerson(const QString &uri) const;

    /** Whether a data source listed a contact of @p uri. */
    bool hasContact(const QString &uri) const;
    /** The display name of the contact @p uri. */
    QString contactName(const QString &uri) const;
    /** The URIs of the contacts read from the vCard file at @p canonicalPath. */
    QStringList contactsInFile(const QString &canonicalPath) const;
    /** The URI of the contact whose UID is @p uid, or a null string. */
    QString contactWithUid(const QString &uid) const;
    /** Whether any data source is installed. */
    bool hasDataSources() const;
    /** Whether the data sources listed no contact at all. */
    bool isEmpty() const;

    /** A person row with the name and identifier it is listed by. */
    struct ListedPerson {
        QModelIndex row;
        QString name;
        QString id;
    };

    /**
     * Every person row, ordered by name regardless of letter case and then by identifier.
     * Each name and identifier is read once.
     */
    QVector<ListedPerson> sortedPersons() const;

Q_SIGNALS:
    /** Every data source has listed its contacts; @p complete is false when one of them failed. */
    void ready(bool complete);

private:
    void finishLoading(bool complete);

    Orvel::PersonsModel *m_model = nullptr;
    // The contacts as the sources delivered them, by URI.
    QMap<QString, Orvel::AbstractContact::Ptr> m_contacts;
    bool m_hasDataSources = false;
};

Q_DECLARE_TYPEINFO(PersonCatalog::ListedPerson, Q_MOVABLE_TYPE);

#endif
