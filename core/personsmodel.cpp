// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personsmodel.h"

#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/contacturimigration.h>
#include "avataruri.h"
#include "corelogging.h"
#include "initresources.h"
#include "personmanager.h"
#include "personpicture.h"
#include "personpluginmanager.h"
#include "personsmodel_p.h"
#include "personuri.h"

#include <QImage>
#include <QPixmap>

#include <algorithm>

using namespace Orvel;

// Contacts the model cannot show: a null object, or a URI that the person database
// would take for a person.
static bool isShowable(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    if (!contact) {
        qCWarning(LUMO_PEOPLE_CORE) << "Source delivered no contact object for" << contactUri << "- ignored";
        return false;
    }
    if (isPersonUri(contactUri)) {
        qCWarning(LUMO_PEOPLE_CORE) << "Source delivered a contact with a person URI" << contactUri << "- ignored";
        return false;
    }
    return true;
}

static QVariant photoOf(const AbstractContact::Ptr &contact)
{
    PersonPicture::Origin origin;
    const QImage picture = PersonPicture::ofContact(contact, QSize(), &origin);
    if (picture.isNull()) {
        return PersonPicture::placeholder();
    }
    if (origin == PersonPicture::Origin::File) {
        return QPixmap::fromImage(picture);
    }
    return picture;
}

// The value of @p role for @p contact of @p person; @p contactUri is null on person rows.
static QVariant roleValue(const MetaContact &person, const AbstractContact::Ptr &contact, const QString *contactUri, int role)
{
    switch (role) {
    case PersonsModel::FormattedNameRole:
        return contact->customProperty(AbstractContact::NameProperty);
    case PersonsModel::PhotoRole:
        return photoOf(contact);
    case PersonsModel::PersonUriRole:
        return person.personUri();
    case PersonsModel::PersonVCardRole:
        return QVariant::fromValue(contact);
    case PersonsModel::ContactsVCardRole:
        return QVariant::fromValue(contactUri ? AbstractContact::List() : person.contacts());
    case PersonsModel::GroupsRole:
        return contact->customProperty(AbstractContact::GroupsProperty);
    case PersonsModel::PhoneNumberRole:
        return contact->customProperty(AbstractContact::PhoneNumberProperty);
    case PersonsModel::PhotoImageProviderUri:
        return AvatarUri::forPerson(person.personUri());
    case PersonsModel::ContactUriRole:
        return contactUri ? QVariant(*contactUri) : QVariant();
    }
    return QVariant();
}

PersonsModelPrivate::PersonsModelPrivate(PersonsModel *model)
    : model(model)
{
}

PersonsModelPrivate::~PersonsModelPrivate() = default;

void PersonsModelPrivate::populate()
{
    const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    for (BasePersonsDataSource *source : sources) {
        const QSharedPointer<AllContactsMonitor> monitor = source->allContactsMonitor();
        if (!monitor) {
            qCWarning(LUMO_PEOPLE_CORE) << "Data source" << source->dataSourceId() << "has no contacts monitor";
            continue;
        }
        // A source registered under two identifiers hands out the same monitor twice; held
        // twice, its events would arrive twice and its one report could never count for both.
        if (monitors.contains(monitor)) {
            continue;
        }
        const bool completeBefore = monitor->isInitialFetchComplete();
        if (!completeBefore) {
            AllContactsMonitor *const fetching = monitor.data();
            connect(fetching, &AllContactsMonitor::initialFetchComplete, this, [this, fetching](bool success) {
                recordInitialFetch(fetching, success, true);
            });
        }
        // A monitor fed from another thread may finish between the test and the connection;
        // the second look catches that. Its signal may then arrive as well: that second
        // report counts once, and it is no fault of the source.
        if (monitor->isInitialFetchComplete()) {
            if (!completeBefore) {
                racedMonitors.insert(monitor.data());
            }
            const bool success = monitor->initialFetchSuccess();
            AllContactsMonitor *const finished = monitor.data();
            // Queued, so that modelInitialized() never fires inside the constructor.
            QMetaObject::invokeMethod(
                this,
                [this, finished, success, completeBefore] {
                    recordInitialFetch(finished, success, !completeBefore);
                },
                Qt::QueuedConnection);
        }
        monitors.append(monitor);
    }

    loadPersons();

    PersonManager *const manager = PersonManager::instance(QString());
    // Persons that could not be read show as their contacts, unmerged: no complete listing.
    if (manager->lastFailure() != PersonManager::Failure::None) {
        anyInitialFetchFailed = true;
    }
    connect(manager, &PersonManager::contactAddedToPerson, this, &PersonsModelPrivate::onContactAddedToPerson);
    connect(manager, &PersonManager::contactRemovedFromPerson, this, &PersonsModelPrivate::onContactRemovedFromPerson);

    initResources();
}

PersonsModelPrivate::PersonRow *PersonsModelPrivate::personAt(const QModelIndex &index, int *contactPosition) const
{
    *contactPosition = -1;
    if (PersonRow *const shown = rowAt(index)) {
        return shown;
    }
    PersonRow *const personRow = personRowOf(index);
    if (!personRow || index.row() >= personRow->person.contactCount()) {
        return nullptr;
    }
    *contactPosition = index.row();
    return personRow;
}

// Reads the name from the person contact once and keeps it until notifyPersonChanged() clears
// nameKnown. The separate flag lets an invalid value be remembered too, instead of being looked up
// again on each call.
QVariant PersonsModelPrivate::nameOf(PersonRow *personRow)
{
    if (!personRow->nameKnown) {
        personRow->name = personRow->person.personContact()->customProperty(AbstractContact::NameProperty);
        personRow->nameKnown = true;
    }
    return personRow->name;
}

PersonsModelPrivate::PersonRow *PersonsModelPrivate::rowOf(const QString &personUri) const
{
    PersonRow *const personRow = personRowByPersonUri.value(personUri);
    // Rows of a listing being taken in are known before they are shown.
    return personRow && personRow->slot >= 0 ? personRow : nullptr;
}

// Accepts person rows only. Without the personRowOf() test, the third child of some person would
// be taken for the third person, since both indexes carry row 2.
PersonsModelPrivate::PersonRow *PersonsModelPrivate::rowAt(const QModelIndex &personIndex) const
{
    if (!personIndex.isValid() || personRowOf(personIndex) || personIndex.row() >= persons.count()) {
        return nullptr;
    }
    return persons.at(personIndex.row());
}

// The internal pointer tells the two levels apart: index() stores null for a person row and the
// person's record for a contact row. The record is deleted with its row, so a plain index to a
// contact must not be used after that.
PersonsModelPrivate::PersonRow *PersonsModelPrivate::personRowOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<PersonRow *>(index.internalPointer()) : nullptr;
}

void PersonsModelPrivate::recordInitialFetch(AllContactsMonitor *monitor, bool success, bool catchUp)
{
    showAddedContacts();
    if (monitor) {
        if (reportedMonitors.contains(monitor)) {
            if (!racedMonitors.remove(monitor)) {
                qCWarning(LUMO_PEOPLE_CORE) << "Ignoring a repeated initial fetch report of a contacts monitor";
            }
            return;
        }
        reportedMonitors.insert(monitor);
        if (catchUp) {
            ContactEntries missing = missingContacts(monitor);
            if (missing.size() > ListedContactsPerPass) {
                listing = std::make_unique<Listing>();
                listing->contacts.swap(missing);
                listing->fetchSucceeded = success;
                QMetaObject::invokeMethod(this, &PersonsModelPrivate::takeInListing, Qt::QueuedConnection);
                return;
            }
            addedContacts.swap(missing);
        }
    }
    // The rows are complete before anyone hears that they are.
    showAddedContacts();
    countInitialFetch(success);
}

void PersonsModelPrivate::countInitialFetch(bool success)
{
    ++finishedInitialFetches;
    if (!success) {
        anyInitialFetchFailed = true;
    }
    if (finishedInitialFetches == monitors.size()) {
        initialized = true;
        Q_EMIT model->modelInitialized(!anyInitialFetchFailed);
    }
}

bool PersonsModelPrivate::replaceEarlierContactUris(PersonManager *manager, const QMultiHash<QString, QString> &stored)
{
    QHash<QString, const ContactUriMigration *> migrations;
    for (BasePersonsDataSource *source : PersonPluginManager::dataSourcePlugins()) {
        if (const ContactUriMigration *const migration = qobject_cast<ContactUriMigration *>(source)) {
            migrations.insert(source->dataSourceId(), migration);
        }
    }
    if (migrations.isEmpty()) {
        return false;
    }
    QSet<QString> storedUris;
    for (const QString &storedUri : stored) {
        storedUris.insert(storedUri);
    }
    for (const QPair<QString, QString> &pair : manager->distinctPairs()) {
        storedUris.insert(pair.first);
        storedUris.insert(pair.second);
    }
    QHash<QString, QString> currentUris;
    for (const QString &storedUri : qAsConst(storedUris)) {
        // A contact URI's scheme is its source's identifier.
        const auto migration = migrations.constFind(storedUri.left(storedUri.indexOf(QLatin1Char(':'))));
        if (migration == migrations.constEnd()) {
            continue;
        }
        const QString currentUri = (*migration)->currentContactUri(storedUri);
        if (!currentUri.isNull() && currentUri != storedUri) {
            currentUris.insert(storedUri, currentUri);
        }
    }
    if (currentUris.isEmpty()) {
        return false;
    }
    // Written once: afterwards every stored URI is of the form of now. A failed write leaves
    // them for the next load.
    manager->replaceContactUris(currentUris);
    return true;
}

void PersonsModelPrivate::loadPersons()
{
    // Usually there is one source: its map is then shared, not copied.
    QMap<QString, AbstractContact::Ptr> contacts;
    for (const QSharedPointer<AllContactsMonitor> &monitor : qAsConst(monitors)) {
        const QMap<QString, AbstractContact::Ptr> sourceContacts = monitor->contacts();
        if (contacts.isEmpty()) {
            contacts = sourceContacts;
            continue;
        }
        for (auto it = sourceContacts.constBegin(); it != sourceContacts.constEnd(); ++it) {
            contacts.insert(it.key(), it.value());
        }
    }

    PersonManager *const manager = PersonManager::instance(QString());
    // Stored persons in the database's order; entries of one person follow each other. Read
    // again only after some stored with URIs of an earlier form were rewritten.
    QMultiHash<QString, QString> stored = manager->allPersons();
    if (replaceEarlierContactUris(manager, stored)) {
        stored = manager->allPersons();
    }
    personUriByContactUri.reserve(stored.size());
    QVector<QString> storedPersons;
    QHash<QString, int> storedPersonOfContact;
    storedPersonOfContact.reserve(stored.size());
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        if (storedPersons.isEmpty() || storedPersons.constLast() != it.key()) {
            storedPersons.append(it.key());
        }
        personUriByContactUri.insert(it.value(), it.key());
        storedPersonOfContact.insert(it.value(), storedPersons.size() - 1);
    }

    // One walk in contact URI order places every contact, so members come out sorted.
    QVector<QMap<QString, AbstractContact::Ptr>> members(storedPersons.size());
    QVector<QPair<QString, AbstractContact::Ptr>> lone;
    for (auto it = contacts.constBegin(); it != contacts.constEnd(); ++it) {
        if (!isShowable(it.key(), it.value())) {
            continue;
        }
        const auto person = storedPersonOfContact.constFind(it.key());
        if (person == storedPersonOfContact.constEnd()) {
            lone.append({it.key(), it.value()});
        } else {
            QMap<QString, AbstractContact::Ptr> &personMembers = members[person.value()];
            personMembers.insert(personMembers.constEnd(), it.key(), it.value());
        }
    }

    // What the sources hold already is there when the constructor returns, in one insertion.
    QVector<MetaContact> loaded;
    loaded.reserve(lone.size() + storedPersons.size());
    for (int i = 0; i < storedPersons.size(); ++i) {
        if (!members.at(i).isEmpty()) {
            loaded.append(MetaContact(storedPersons.at(i), members.at(i)));
        }
    }
    for (const auto &contact : qAsConst(lone)) {
        loaded.append(MetaContact(contact.first, contact.second));
    }
    personRowByPersonUri.reserve(personRowByPersonUri.count() + loaded.size());
    appendPersons(loaded);

    for (const QSharedPointer<AllContactsMonitor> &monitor : qAsConst(monitors)) {
        connect(monitor.data(), &AllContactsMonitor::contactAdded, this, &PersonsModelPrivate::onContactAdded);
        connect(monitor.data(), &AllContactsMonitor::contactChanged, this, &PersonsModelPrivate::onContactChanged);
        connect(monitor.data(), &AllContactsMonitor::contactRemoved, this, &PersonsModelPrivate::onContactRemoved);
    }
}

PersonsModelPrivate::ContactEntries PersonsModelPrivate::missingContacts(AllContactsMonitor *monitor) const
{
    // Shown right after the contacts announced, so they need no place among them.
    const QMap<QString, AbstractContact::Ptr> contacts = monitor->contacts();
    ContactEntries missing;
    missing.reserve(contacts.size());
    for (auto it = contacts.constBegin(); it != contacts.constEnd(); ++it) {
        if (!isShown(it.key()) && isShowable(it.key(), it.value())) {
            missing.append({it.key(), it.value()});
        }
    }
    return missing;
}

// Names in the order that a view sorting them without letter case gives them, persons
// without a name last: such a view then places a long listing as one run.
/** @p name as the text the listing's order compares: null for no name at all, which sorts last. */
static QString sortName(const QVariant &name)
{
    if (!name.isValid()) {
        return QString();
    }
    const QString text = name.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

/** Whether @p name sorts before @p other, ignoring case; persons without a name (null) come last. */
static bool namedBefore(const QString &name, const QString &other)
{
    return !name.isNull() && (other.isNull() || QString::compare(name, other, Qt::CaseInsensitive) < 0);
}

void PersonsModelPrivate::takeInListing()
{
    if (!listing) {
        return;
    }
    takeInListingPart();
    if (listing) {
        QMetaObject::invokeMethod(this, &PersonsModelPrivate::takeInListing, Qt::QueuedConnection);
    }
}

void PersonsModelPrivate::takeInListingPart()
{
    Listing &taken = *listing;
    // One step per pass: every contact finds its person; the new persons are named (a
    // stored person's name may depend on all its contacts) and put in the order of their
    // names; their rows are made; they are shown.
    const int newPersons = taken.rows.newPersons.size();
    if (taken.grouped < taken.contacts.size()) {
        const int end = qMin(taken.grouped + ListedContactsPerPass, taken.contacts.size());
        for (; taken.grouped < end; ++taken.grouped) {
            gather(&taken.rows, taken.contacts.at(taken.grouped));
        }
    } else if (taken.names.size() < newPersons) {
        const int first = taken.names.size();
        const int end = qMin(first + ListedContactsPerPass, newPersons);
        taken.names.reserve(newPersons);
        taken.sortNames.reserve(newPersons);
        taken.order.reserve(newPersons);
        for (int person = first; person < end; ++person) {
            const QVariant name = taken.rows.newPersons.at(person).personContact()->customProperty(AbstractContact::NameProperty);
            taken.names.append(name);
            // Converted once here, not twice in each comparison of the sort.
            taken.sortNames.append(sortName(name));
            taken.order.append(person);
        }
        // Sorted into those named before, at the cost of one pass over them.
        const auto byName = [&taken](int person, int other) {
            return namedBefore(taken.sortNames.at(person), taken.sortNames.at(other));
        };
        std::stable_sort(taken.order.begin() + first, taken.order.end(), byName);
        std::inplace_merge(taken.order.begin(), taken.order.begin() + first, taken.order.end(), byName);
    } else if (int(taken.madeRows.size()) < newPersons) {
        if (taken.madeRows.empty()) {
            taken.madeRows.reserve(size_t(newPersons));
            personRowByPersonUri.reserve(personRowByPersonUri.count() + newPersons);
        }
        const int end = qMin(int(taken.madeRows.size()) + ListedContactsPerPass, newPersons);
        for (int position = int(taken.madeRows.size()); position < end; ++position) {
            const int person = taken.order.at(position);
            auto personRow = std::make_unique<PersonRow>(PersonRow{taken.rows.newPersons.at(person), -1, taken.names.at(person), true});
            // Not found by rowOf() before the row is shown.
            personRowByPersonUri.insert(personRow.get());
            taken.madeRows.push_back(std::move(personRow));
        }
    } else {
        const std::unique_ptr<Listing> done = std::move(listing);
        for (PersonRow *const personRow : qAsConst(done->rows.grownRows)) {
            appendContactRows(personRow, done->rows.newChildren.value(personRow));
        }
        if (!done->madeRows.empty()) {
            const int first = persons.count();
            model->beginInsertRows(QModelIndex(), first, first + int(done->madeRows.size()) - 1);
            for (std::unique_ptr<PersonRow> &personRow : done->madeRows) {
                persons.append(std::move(personRow));
            }
            model->endInsertRows();
        }
        countInitialFetch(done->fetchSucceeded);
    }
}

void PersonsModelPrivate::finishListing()
{
    while (listing) {
        takeInListingPart();
    }
}

void PersonsModelPrivate::addContact(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    addedContacts.append({contactUri, contact});
    addedContactUris.insert(contactUri);
    if (additionsThisPass++ == 0) {
        // Runs when the event loop is back, which ends this pass.
        QMetaObject::invokeMethod(
            this,
            [this] {
                additionsThisPass = 0;
                showAddedContacts();
            },
            Qt::QueuedConnection);
    }
    if (additionsThisPass <= AdditionsShownAtOnce) {
        showAddedContacts();
    }
}

void PersonsModelPrivate::showAddedContacts()
{
    finishListing();
    if (addedContacts.isEmpty()) {
        return;
    }
    ContactEntries added;
    added.swap(addedContacts);
    addedContactUris.clear();
    NewRows rows;
    rows.newPersons.reserve(added.size());
    for (const ContactEntry &entry : qAsConst(added)) {
        gather(&rows, entry);
    }
    showNewRows(rows);
}

void PersonsModelPrivate::gather(NewRows *rows, const ContactEntry &entry) const
{
    // Contacts of persons that have a row become their last children; the others form new
    // persons, in the order their first contact came.
    const auto stored = personUriByContactUri.constFind(entry.first);
    if (stored == personUriByContactUri.constEnd()) {
        rows->newPersons.append(MetaContact(entry.first, entry.second));
        return;
    }
    if (PersonRow *const personRow = rowOf(stored.value())) {
        ContactEntries &children = rows->newChildren[personRow];
        if (children.isEmpty()) {
            rows->grownRows.append(personRow);
        }
        children.append(entry);
        return;
    }
    // Only stored persons can gather several contacts; a lone contact is a person once.
    const auto newPerson = rows->newStoredPersons.constFind(stored.value());
    if (newPerson == rows->newStoredPersons.constEnd()) {
        rows->newStoredPersons.insert(stored.value(), rows->newPersons.size());
        rows->newPersons.append(MetaContact(stored.value(), QMap<QString, AbstractContact::Ptr>{{entry.first, entry.second}}));
    } else {
        rows->newPersons[newPerson.value()].insertContact(entry.first, entry.second);
    }
}

void PersonsModelPrivate::showNewRows(const NewRows &rows)
{
    for (PersonRow *const personRow : qAsConst(rows.grownRows)) {
        appendContactRows(personRow, rows.newChildren.value(personRow));
    }
    appendPersons(rows.newPersons);
}

// A contact without a stored person is a person of its own, keyed by the contact's URI. The
// fallback makes the lookup in personRowByPersonUri work for both cases.
QString PersonsModelPrivate::personUriOf(const QString &contactUri) const
{
    return personUriByContactUri.value(contactUri, contactUri);
}

bool PersonsModelPrivate::isShown(const QString &contactUri) const
{
    const PersonRow *personRow = rowOf(personUriOf(contactUri));
    return personRow && personRow->person.indexOfContact(contactUri) >= 0;
}

void PersonsModelPrivate::appendPersons(const QVector<MetaContact> &newPersons)
{
    if (newPersons.isEmpty()) {
        return;
    }
    const int first = persons.count();
    model->beginInsertRows(QModelIndex(), first, first + newPersons.size() - 1);
    for (const MetaContact &person : newPersons) {
        personRowByPersonUri.insert(persons.append(person));
    }
    model->endInsertRows();
}

void PersonsModelPrivate::removePersonRow(const QString &personUri)
{
    const PersonRow *const personRow = personRowByPersonUri.value(personUri);
    if (!personRow) {
        return;
    }
    const int row = persons.numberOf(personRow);
    model->beginRemoveRows(QModelIndex(), row, row);
    personRowByPersonUri.take(personUri);
    persons.remove(row);
    model->endRemoveRows();
}

void PersonsModelPrivate::notifyPersonChanged(const QString &personUri)
{
    if (PersonRow *const personRow = rowOf(personUri)) {
        // Every change of a person's contacts, or of what they say, comes through here.
        personRow->nameKnown = false;
        const QModelIndex index = model->index(persons.numberOf(personRow), 0);
        Q_EMIT model->dataChanged(index, index);
    }
}

void PersonsModelPrivate::removeContactRow(PersonRow *personRow, int position, const QString &contactUri)
{
    Q_ASSERT(position >= 0 && position < personRow->person.contactCount());
    Q_ASSERT(personRow->person.contactUri(position) == contactUri);
    const QString personUri = personRow->person.personUri();
    model->beginRemoveRows(model->index(persons.numberOf(personRow), 0), position, position);
    personRow->person.removeContact(contactUri);
    model->endRemoveRows();
    if (personRow->person.isValid()) {
        notifyPersonChanged(personUri);
    } else {
        removePersonRow(personUri);
    }
}

void PersonsModelPrivate::appendContactRows(PersonRow *personRow, const ContactEntries &contacts)
{
    const int first = personRow->person.contactCount();
    model->beginInsertRows(model->index(persons.numberOf(personRow), 0), first, first + contacts.size() - 1);
    for (const ContactEntry &entry : contacts) {
        personRow->person.insertContact(entry.first, entry.second);
    }
    model->endInsertRows();
    notifyPersonChanged(personRow->person.personUri());
}

void PersonsModelPrivate::onContactAdded(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    if (!isShowable(contactUri, contact)) {
        return;
    }
    // After the listing, which holds contacts the source had before this one.
    finishListing();
    if (addedContactUris.contains(contactUri) || isShown(contactUri)) {
        qCWarning(LUMO_PEOPLE_CORE) << "Source emitted contactAdded for a contact we already know about " << contactUri;
        onContactChanged(contactUri, contact);
        return;
    }
    addContact(contactUri, contact);
}

void PersonsModelPrivate::onContactChanged(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    showAddedContacts();
    if (!contact) {
        qCWarning(LUMO_PEOPLE_CORE) << "Source emitted contactChanged without a contact object for" << contactUri << "- ignored";
        return;
    }
    const QString personUri = personUriOf(contactUri);
    PersonRow *const personRow = rowOf(personUri);
    if (!personRow) {
        return;
    }
    const int position = personRow->person.updateContact(contactUri, contact);
    if (position < 0) {
        // Not shown (a stored person's contact its source never delivered): no row changed.
        return;
    }
    // Two rows are reported: the contact's own, then the person's, whose values are read from the
    // person contact and may differ now. The second call also drops the cached name.
    const QModelIndex index = model->index(position, 0, model->index(persons.numberOf(personRow), 0));
    Q_EMIT model->dataChanged(index, index);
    notifyPersonChanged(personUri);
}

void PersonsModelPrivate::onContactRemoved(const QString &contactUri)
{
    showAddedContacts();
    const QString personUri = personUriOf(contactUri);
    PersonRow *const personRow = rowOf(personUri);
    if (!personRow) {
        return;
    }
    const int position = personRow->person.indexOfContact(contactUri);
    if (position < 0) {
        return;
    }
    removeContactRow(personRow, position, contactUri);
}

void PersonsModelPrivate::onContactAddedToPerson(const QString &contactUri, const QString &newPersonUri)
{
    showAddedContacts();
    const QString oldPersonUri = personUriOf(contactUri);
    personUriByContactUri.insert(contactUri, newPersonUri);

    PersonRow *const oldRow = rowOf(oldPersonUri);
    if (!oldRow) {
        return;
    }
    const int position = oldRow->person.indexOfContact(contactUri);
    if (position < 0) {
        return;
    }
    const AbstractContact::Ptr contact = oldRow->person.contact(contactUri);
    removeContactRow(oldRow, position, contactUri);

    if (PersonRow *const newRow = rowOf(newPersonUri)) {
        appendContactRows(newRow, {{contactUri, contact}});
    } else {
        appendPersons({MetaContact(newPersonUri, QMap<QString, AbstractContact::Ptr>{{contactUri, contact}})});
    }
}

void PersonsModelPrivate::onContactRemovedFromPerson(const QString &contactUri)
{
    showAddedContacts();
    PersonRow *const oldRow = rowOf(personUriOf(contactUri));
    personUriByContactUri.remove(contactUri);
    const int position = oldRow ? oldRow->person.indexOfContact(contactUri) : -1;
    if (position < 0) {
        return;
    }
    const AbstractContact::Ptr contact = oldRow->person.contact(contactUri);
    removeContactRow(oldRow, position, contactUri);
    appendPersons({MetaContact(contactUri, contact)});
}

PersonsModel::PersonsModel(QObject *parent)
    : QAbstractItemModel(parent)
    , d(new PersonsModelPrivate(this))
{
    // By now d is set, so code that reaches back through the model finds its data.
    d->populate();
}

PersonsModel::~PersonsModel() = default;

QModelIndex PersonsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0) {
        return QModelIndex();
    }
    if (!parent.isValid()) {
        return row < d->persons.count() ? createIndex(row, column, nullptr) : QModelIndex();
    }
    // Contact rows point to their person's record, which keeps its address while rows
    // above it come and go, so no index needs fixing when person rows are removed.
    PersonsModelPrivate::PersonRow *const personRow = d->rowAt(parent);
    if (!personRow || row >= personRow->person.contactCount()) {
        return QModelIndex();
    }
    return createIndex(row, column, personRow);
}

// The person's number is worked out at each call rather than stored in the child index, so it
// stays right after rows above have been removed.
QModelIndex PersonsModel::parent(const QModelIndex &index) const
{
    const PersonsModelPrivate::PersonRow *const personRow = PersonsModelPrivate::personRowOf(index);
    return personRow ? createIndex(d->persons.numberOf(personRow), 0, nullptr) : QModelIndex();
}

int PersonsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid()) {
        return d->persons.count();
    }
    const PersonsModelPrivate::PersonRow *const personRow = d->rowAt(parent);
    return personRow ? personRow->person.contactCount() : 0;
}

int PersonsModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

QVariant PersonsModel::data(const QModelIndex &index, int role) const
{
    if (role < 0 || (role > PhotoRole && role < PersonUriRole)) {
        return QVariant();
    }
    int position;
    PersonsModelPrivate::PersonRow *const personRow = d->personAt(index, &position);
    if (!personRow) {
        return QVariant();
    }
    const MetaContact &person = personRow->person;
    // A view sorting by name asks every row for it many times over a load.
    if (position < 0) {
        return role == FormattedNameRole ? PersonsModelPrivate::nameOf(personRow) : roleValue(person, person.personContact(), nullptr, role);
    }
    return roleValue(person, person.contactAt(position), &person.contactUri(position), role);
}

QHash<int, QByteArray> PersonsModel::roleNames() const
{
    // Starting from the base class keeps Qt's default role names available beside the ones added
    // here.
    QHash<int, QByteArray> roles = QAbstractItemModel::roleNames();
    roles.insert(PersonUriRole, QByteArrayLiteral("personUri"));
    roles.insert(PersonVCardRole, QByteArrayLiteral("personVCard"));
    roles.insert(ContactsVCardRole, QByteArrayLiteral("contactsVCard"));
    roles.insert(PhoneNumberRole, QByteArrayLiteral("phoneNumber"));
    roles.insert(PhotoImageProviderUri, QByteArrayLiteral("photoImageProviderUri"));
    roles.insert(ContactUriRole, QByteArrayLiteral("contactUri"));
    return roles;
}

// Finds persons only. The URI of a contact grouped under a stored person gives an invalid index,
// while a lone contact is found by its own URI.
QModelIndex PersonsModel::indexForPersonUri(const QString &personUri) const
{
    const PersonsModelPrivate::PersonRow *personRow = d->rowOf(personUri);
    return personRow ? index(d->persons.numberOf(personRow), 0) : QModelIndex();
}

// Reaches person rows only; index() turns a negative or too large row into an invalid index and so
// into an invalid value.
QVariant PersonsModel::get(int row, int role)
{
    const QModelIndex personIndex = index(row, 0);
    return personIndex.isValid() ? data(personIndex, role) : QVariant();
}

QVariant PersonsModel::contactCustomProperty(const QModelIndex &index, const QString &key) const
{
    int position;
    const PersonsModelPrivate::PersonRow *const personRow = d->personAt(index, &position);
    if (!personRow) {
        return QVariant();
    }
    const MetaContact &person = personRow->person;
    return (position < 0 ? person.personContact() : person.contactAt(position))->customProperty(key);
}

// True once every monitor has reported, even if some of the fetches failed; only
// modelInitialized() carries the outcome.
bool PersonsModel::isInitialized() const
{
    return d->initialized;
}
