#ifndef LUMOPEOPLE_PERSONCATALOG_H
#define LUMOPEOPLE_PERSONCATALOG_H

#include <abstractcontact.h>

#include <QHash>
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

    /** The person row that @p id names (a person URI or one of its contact URIs), or an invalid index. */
    QModelIndex findPerson(const QString &id) const;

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

Q_SIGNALS:
    /** Every data source has listed its contacts; @p complete is false when one of them failed. */
    void ready(bool complete);

private:
    void finishLoading(bool complete);

    Orvel::PersonsModel *m_model = nullptr;
    // Contact URIs by contact object, as the sources delivered them.
    QHash<const Orvel::AbstractContact *, QString> m_contactUris;
};

#endif
