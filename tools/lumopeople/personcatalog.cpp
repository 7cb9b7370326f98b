// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personcatalog.h"

#include "idresolver.h"

#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/contactselection.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>

#include <algorithm>
#include <utility>

using Orvel::AbstractContact;
using Orvel::PersonsModel;

PersonCatalog::PersonCatalog(QObject *parent)
    : QObject(parent)
{
}

PersonCatalog::~PersonCatalog() = default;

void PersonCatalog::selectFor(const QStringList &ids)
{
    QStringList uris;
    if (!IdResolver::contactsInvolved(ids, &uris)) {
        return;
    }
    for (Orvel::BasePersonsDataSource *source : Orvel::PersonPluginManager::dataSourcePlugins()) {
        if (auto *const selection = qobject_cast<Orvel::ContactSelection *>(source)) {
            selection->selectContacts(uris);
        }
    }
}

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
        // Queued: a source may announce its listing before it has returned from reading it,
        // and the scratch data of its reading is freed before the command runs.
        connect(m_model, &PersonsModel::modelInitialized, this, &PersonCatalog::finishLoading, Qt::QueuedConnection);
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
        // Usually there is one source: its map is then shared, not copied.
        if (m_contacts.isEmpty()) {
            m_contacts = contacts;
            continue;
        }
        for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) {
            m_contacts.insert(it.key(), it.value());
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
        if (it.value()->customProperty(AbstractContact::VCardFileProperty).toString() == canonicalPath) {
            uris.append(it.key());
        }
    }
    return uris;
}

QString PersonCatalog::contactWithUid(const QString &uid) const
{
    for (auto it = m_contacts.cbegin(); it != m_contacts.cend(); ++it) {
        if (it.value()->customProperty(AbstractContact::UidProperty).toString() == uid) {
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

QVector<PersonCatalog::ListedPerson> PersonCatalog::sortedPersons() const
{
    // Case-folded names compared unit by unit order as the names do compared regardless of
    // case, without folding two names at every comparison. They lie one after the other in
    // one string, not in one string each, and are sorted with the rows alone.
    struct Sorted {
        int keyBegin;
        int keySize;
        int row;
    };
    const int count = m_model->rowCount();
    QVector<ListedPerson> listed;
    listed.reserve(count);
    QVector<Sorted> sorted;
    sorted.reserve(count);
    QString keys;
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const QString name = index.data(PersonsModel::FormattedNameRole).toString();
        listed.append({index, name, index.data(PersonsModel::PersonUriRole).toString()});
        const QString key = name.toCaseFolded();
        sorted.append({int(keys.size()), int(key.size()), row});
        keys += key;
    }
    const auto keyOf = [&keys](const Sorted &entry) {
        return QStringView(keys).mid(entry.keyBegin, entry.keySize);
    };
    // Sources list their contacts in no fixed order; sorting keeps the output stable.
    std::sort(sorted.begin(), sorted.end(), [&listed, &keyOf](const Sorted &a, const Sorted &b) {
        const int byName = keyOf(a).compare(keyOf(b));
        return byName != 0 ? byName < 0 : listed.at(a.row).id < listed.at(b.row).id;
    });
    keys = QString();
    // Each person moved to its place along the cycles of the order, not into a second list.
    for (int place = 0; place < count; ++place) {
        if (sorted.at(place).row < 0) {
            continue;
        }
        ListedPerson person = std::move(listed[place]);
        int target = place;
        for (;;) {
            const int source = std::exchange(sorted[target].row, -1);
            if (source == place) {
                listed[target] = std::move(person);
                break;
            }
            listed[target] = std::move(listed[source]);
            target = source;
        }
    }
    return listed;
}
