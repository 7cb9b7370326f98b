#ifndef LUMOPEOPLE_PERSONCATALOG_H
#define LUMOPEOPLE_PERSONCATALOG_H

#include <abstractcontact.h>

#include <QHash>
#include <QMap>
#include <QJsonObject>
#include <QModelIndex>
#include <QObject>

namespace Orvel
{
class PersonsModel;
}

/**
 * The persons of all data sources, loaded once for one command: a persons model, and
 * the contact URIs behind its contact rows, which the model itself does not show.
 */
class PersonCatalog : public QObject
{
    Q_OBJECT
public:
    explicit PersonCatalog(QObject *parent = nullptr);
    ~PersonCatalog() override;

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

    /** The person rows, ordered by name and then by identifier. */
    QList<QModelIndex> sortedPersons() const;

    /** The person of @p row, under the keys below; each contact is an object of UriKey and NameKey. */
    QJsonObject personRecord(const QModelIndex &row) const;

    static const QString IdKey; ///< "id": the person URI, or a lone contact's URI
    static const QString NameKey; ///< "name"
    static const QString UriKey; ///< "uri": a contact URI
    static const QString EmailsKey; ///< "emails"
    static const QString PhoneNumbersKey; ///< "phoneNumbers"
    static const QString GroupsKey; ///< "groups"
    static const QString ContactsKey; ///< "contacts"

    static const QString UidProperty; ///< "uid": the contact property of a card's UID
    static const QString VCardFileProperty; ///< "vcard-file": the contact property of a card's canonical file path

Q_SIGNALS:
    /** Every data source has listed its contacts; @p complete is false when one of them failed. */
    void ready(bool complete);

private:
    void finishLoading(bool complete);

    Orvel::PersonsModel *m_model = nullptr;
    // The contacts as the sources delivered them, by URI and the other way round.
    QMap<QString, Orvel::AbstractContact::Ptr> m_contacts;
    QHash<const Orvel::AbstractContact *, QString> m_contactUris;
    bool m_hasDataSources = false;
};

#endif
