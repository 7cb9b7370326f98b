#include "personcatalog.h"

#include <basepersonsdatasource.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QJsonArray>

#include <algorithm>

using Orvel::AbstractContact;
using Orvel::PersonsModel;

const QString PersonCatalog::IdKey = QStringLiteral("id");
const QString PersonCatalog::NameKey = QStringLiteral("name");
const QString PersonCatalog::UriKey = QStringLiteral("uri");
const QString PersonCatalog::EmailsKey = QStringLiteral("emails");
const QString PersonCatalog::PhoneNumbersKey = QStringLiteral("phoneNumbers");
const QString PersonCatalog::GroupsKey = QStringLiteral("groups");
const QString PersonCatalog::ContactsKey = QStringLiteral("contacts");
const QString PersonCatalog::UidProperty = QStringLiteral("uid");
const QString PersonCatalog::VCardFileProperty = QStringLiteral("vcard-file");

PersonCatalog::PersonCatalog(QObject *parent)
    : QObject(parent)
{
}

PersonCatalog::~PersonCatalog() = default;

void PersonCatalog::load()
{
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    m_hasDataSources = !sources.isEmpty();
    m_model = new PersonsModel(this);
    // The model only reports when a source with a monitor finished; with none it never would.
    const bool anyMonitor = std::any_of(sources.cbegin(), sources.cend(), [](Orvel::BasePersonsDataSource *source) {
        return !source->allContactsMonitor().isNull();
    });
    if (anyMonitor) {
        connect(m_model, &PersonsModel::modelInitialized, this, &PersonCatalog::finishLoading);
    } else {
        QMetaObject::invokeMethod(this, [this] { finishLoading(true); }, Qt::QueuedConnection);
    }
}

void PersonCatalog::finishLoading(bool complete)
{
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : sources) {
        const QSharedPointer<Orvel::AllContactsMonitor> monitor = source->allContactsMonitor();
        if (!monitor) {
            continue;
        }
        const QMap<QString, AbstractContact::Ptr> contacts = monitor->contacts();
        for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) {
            m_contacts.insert(it.key(), it.value());
            m_contactUris.insert(it.value().data(), it.key());
        }
    }
    Q_EMIT ready(complete);
}

PersonsModel *PersonCatalog::model() const
{
    return m_model;
}

QModelIndex PersonCatalog::findPerson(const QString &uri) const
{
    const QModelIndex direct = m_model->indexForPersonUri(uri);
    if (direct.isValid()) {
        return direct;
    }
    const QString personUri = PersonManager::instance()->personUriForContact(uri);
    return personUri.isEmpty() ? QModelIndex() : m_model->indexForPersonUri(personUri);
}

bool PersonCatalog::hasContact(const QString &uri) const
{
    return m_contacts.contains(uri);
}

QString PersonCatalog::contactName(const QString &uri) const
{
    const AbstractContact::Ptr contact = m_contacts.value(uri);
    return contact ? contact->customProperty(AbstractContact::NameProperty).toString() : QString();
}

QStringList PersonCatalog::contactsInFile(const QString &canonicalPath) const
{
    QStringList uris;
    for (auto it = m_contacts.cbegin(); it != m_contacts.cend(); ++it) {
        if (it.value()->customProperty(VCardFileProperty).toString() == canonicalPath) {
            uris.append(it.key());
        }
    }
    return uris;
}

QString PersonCatalog::contactWithUid(const QString &uid) const
{
    for (auto it = m_contacts.cbegin(); it != m_contacts.cend(); ++it) {
        if (it.value()->customProperty(UidProperty).toString() == uid) {
            return it.key();
        }
    }
    return QString();
}

bool PersonCatalog::hasDataSources() const
{
    return m_hasDataSources;
}

bool PersonCatalog::isEmpty() const
{
    return m_contacts.isEmpty();
}

QList<QModelIndex> PersonCatalog::sortedPersons() const
{
    QList<QModelIndex> rows;
    const int count = m_model->rowCount();
    rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        rows.append(m_model->index(row, 0));
    }
    // Sources list their contacts in no fixed order; sorting keeps the output stable.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) {
        const int byName = QString::compare(a.data(PersonsModel::FormattedNameRole).toString(),
                                            b.data(PersonsModel::FormattedNameRole).toString(),
                                            Qt::CaseInsensitive);
        if (byName != 0) {
            return byName < 0;
        }
        return a.data(PersonsModel::PersonUriRole).toString() < b.data(PersonsModel::PersonUriRole).toString();
    });
    return rows;
}

static QJsonArray listValue(const AbstractContact::Ptr &contact, const QString &key)
{
    return contact ? QJsonArray::fromStringList(contact->customProperty(key).toStringList()) : QJsonArray();
}

QJsonObject PersonCatalog::personRecord(const QModelIndex &row) const
{
    const AbstractContact::Ptr person = row.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    QJsonArray contacts;
    const int count = m_model->rowCount(row);
    for (int child = 0; child < count; ++child) {
        const QModelIndex contactRow = m_model->index(child, 0, row);
        const AbstractContact::Ptr contact = contactRow.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        contacts.append(QJsonObject{
            {UriKey, m_contactUris.value(contact.data())},
            {NameKey, contactRow.data(PersonsModel::FormattedNameRole).toString()},
        });
    }
    return QJsonObject{
        {IdKey, row.data(PersonsModel::PersonUriRole).toString()},
        {NameKey, row.data(PersonsModel::FormattedNameRole).toString()},
        {EmailsKey, listValue(person, AbstractContact::AllEmailsProperty)},
        {PhoneNumbersKey, listValue(person, AbstractContact::AllPhoneNumbersProperty)},
        {GroupsKey, listValue(person, AbstractContact::GroupsProperty)},
        {ContactsKey, contacts},
    };
}
