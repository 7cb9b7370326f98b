// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storecommands.h"

#include "databaseaccess.h"
#include "idresolver.h"
#include "installedsources.h"
#include "logfilter.h"
#include "newcontact.h"
#include "personcatalog.h"
#include "remotesource.h"
#include "toolerror.h"

#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/abstractcontact.h>
#include <LumoPeopleBackend/basepersonsdatasourcev2.h>
#include <LumoPeopleBackend/newcontactplace.h>

#include <QUrl>
#include <QUuid>
#include <QVector>

namespace
{
// Resolves the IDs a user typed to URIs, then changes either the person database or a contact
// source. Merging, unmerging and declaring distinct resolve every ID before the one database call
// that writes, so an unknown ID leaves nothing half done. Deleting and adding wrap their change in
// a RemoteSource: synchronise, change, await the answer, synchronise again. Adding also leaves the
// new UID, collection and folder in members, which reportAdded() reads once the catalog has been
// loaded.
const QString s_listSeparator = QStringLiteral(", ");

/** The reason a source refused a change: why its accounts failed to sync, else its last warning. */
QString refusalReason(const RemoteSource &remote)
{
    const QString failures = remote.syncFailures();
    const QString warning = LogFilter::takeSourceWarning();
    return failures.isEmpty() ? warning : failures;
}

/** The identifiers of the editable sources, sorted. */
QStringList editableSourceIds()
{
    // The order matters only to the messages of add(), which join this list; its lookup with
    // contains() does not depend on it.
    QStringList ids = InstalledSources::editableIds();
    ids.sort();
    return ids;
}
}

StoreCommands::StoreCommands(const PersonCatalog *catalog, const DatabaseAccess *database)
    : m_catalog(catalog)
    , m_database(database)
{
}

// Builds two lists without duplicates: the URIs to merge and the persons they stand for. The URIs
// go to the database only when they stand for at least two persons and none of them is a contact
// that already has a stored person.
int StoreCommands::merge(const QStringList &ids) const
{
    // There is one entry per distinct URI. The owner is empty for a person and for a contact of no
    // stored person, and only such entries may be merged.
    struct Named {
        QString uri;
        QString typed; // as the user gave it, for messages
        QString owner; // the stored person of a contact
    };
    PersonManager *const manager = PersonManager::instance();
    IdResolver resolver(m_catalog);
    QVector<Named> named;
    QStringList uris;
    QStringList persons;
    for (const QString &id : ids) {
        const QString uri = resolver.resolve(id);
        if (uri.isNull()) {
            return reportError(ExitStatus::Refused, resolver.errorText());
        }
        const QString owner = Orvel::isPersonUri(uri) ? QString() : manager->personUriForContact(uri);
        // A contact of no stored person is a person of its own.
        const QString person = owner.isEmpty() ? uri : owner;
        if (!persons.contains(person)) {
            persons.append(person);
        }
        // Two spellings of one ID can resolve to the same URI. It is passed on once, and messages
        // quote the spelling typed first.
        if (!uris.contains(uri)) {
            uris.append(uri);
            named.append({uri, id, owner});
        }
    }
    // Contact A of person P typed together with P itself gives the one person P, so it ends here.
    // This check comes before the one on owners, which would advise merging P although P was
    // already named.
    if (persons.size() < 2) {
        return reportError(ExitStatus::Refused, QStringLiteral("nothing to merge: every ID names the same person, %1").arg(persons.first()));
    }
    // The database keeps a contact in one person; naming that person tells the user what to merge instead.
    for (const Named &name : qAsConst(named)) {
        // With contact A of person P and another person Q there are two persons, so the check
        // above passes; A has the owner P, and the user is told to merge P instead.
        if (!name.owner.isEmpty()) {
            return reportError(ExitStatus::Refused, QStringLiteral("the contact %1 is already in %2 (merge %2 instead)").arg(quotedText(name.typed), name.owner));
        }
    }
    const QString personUri = m_database->merge(uris);
    if (personUri.isNull()) {
        return int(ExitStatus::Refused);
    }
    writeOutput(personUri + QLatin1Char('\n'));
    return int(ExitStatus::Success);
}

// Passes a person straight to the database, while a contact must first prove to have a stored
// person. The same database call serves both, and the kind of URI decides what is undone.
int StoreCommands::unmerge(const QString &id) const
{
    IdResolver resolver(m_catalog);
    // A contact whose source no longer lists it can still leave its person.
    resolver.setAcceptStoredContacts(true);
    const QString uri = resolver.resolve(id);
    if (uri.isNull()) {
        return reportError(ExitStatus::Refused, resolver.errorText());
    }
    // The library accepts a contact stored nowhere as already unmerged; a user who typed
    // one should hear that nothing happened.
    if (!Orvel::isPersonUri(uri) && PersonManager::instance()->personUriForContact(uri).isEmpty()) {
        return reportError(ExitStatus::Refused, QStringLiteral("the contact %1 is in no merged person").arg(quotedText(uri)));
    }
    return m_database->unmerge(uri) ? int(ExitStatus::Success) : int(ExitStatus::Refused);
}

// Expands a person to all its contacts but leaves a contact as a list of one. Naming contact A of
// person P therefore records A alone as distinct, not the other contacts of P, even though P is
// what the two sides are compared by.
int StoreCommands::declareDistinct(const QString &id, const QString &otherId) const
{
    PersonManager *const manager = PersonManager::instance();
    IdResolver resolver(m_catalog);
    QVector<QStringList> contacts;
    QStringList persons;
    // Both lists grow by one entry per round, so index 0 belongs to the first ID and index 1 to
    // the second.
    for (const QString &typed : {id, otherId}) {
        const QString uri = resolver.resolve(typed);
        if (uri.isNull()) {
            return reportError(ExitStatus::Refused, resolver.errorText());
        }
        const bool isPerson = Orvel::isPersonUri(uri);
        const QString owner = isPerson ? uri : manager->personUriForContact(uri);
        // A contact without a person stands for itself, so typing the same lone contact twice is
        // caught below as well.
        persons.append(owner.isEmpty() ? uri : owner);
        contacts.append(isPerson ? manager->contactsForPersonUri(uri) : QStringList{uri});
    }
    if (persons.at(0) == persons.at(1)) {
        return reportError(ExitStatus::Refused, QStringLiteral("nothing to declare: both IDs name the person %1").arg(persons.at(0)));
    }
    return m_database->recordDistinct(contacts.at(0), contacts.at(1)) ? int(ExitStatus::Success) : int(ExitStatus::Refused);
}

// The order of steps decides what a failure means: up to the server's answer the contact counts as
// not deleted, and after it a failed sync is only worth a warning.
int StoreCommands::remove(const QString &id) const
{
    IdResolver resolver(m_catalog);
    const QString uri = resolver.resolve(id);
    if (uri.isNull()) {
        return reportError(ExitStatus::Refused, resolver.errorText());
    }
    if (Orvel::isPersonUri(uri)) {
        return reportError(ExitStatus::Refused, QStringLiteral("%1 is a person; delete takes one of its contacts").arg(uri));
    }
    // The contact URI's scheme is the identifier of its source.
    RemoteSource remote(Orvel::PersonPluginManager::dataSource(QUrl(uri, QUrl::TolerantMode).scheme()));
    // This stops only when the sync did not end in time. Accounts that failed do not stop the
    // deletion; their reasons are kept for refusalReason() in case the deletion is refused.
    if (!remote.synchronize()) {
        return reportError(ExitStatus::Refused, remote.errorText());
    }
    // The result is dropped on purpose: a warning left over from the sync must not be given as the
    // reason for a refused deletion.
    LogFilter::takeSourceWarning();
    if (!Orvel::PersonPluginManager::deleteContact(uri)) {
        const QString reason = refusalReason(remote);
        return reportError(ExitStatus::Refused, reason.isEmpty() ? QStringLiteral("no data source deleted the contact %1").arg(quotedText(uri))
                                                                 : QStringLiteral("no data source deleted the contact %1: %2").arg(quotedText(uri), reason));
    }
    // For a remote source, success above means only that the change was sent; the server can still
    // reject it.
    if (!remote.awaitAnswer()) {
        return reportError(ExitStatus::Refused, QStringLiteral("the contact %1 was not deleted: %2").arg(quotedText(uri), remote.errorText()));
    }
    // Until the next sync the source's cache would still list it.
    if (!remote.synchronize() || !remote.syncFailures().isEmpty()) {
        // The reasons of failed accounts are preferred; the error text serves when the sync ran
        // out of time without any.
        reportWarning(QStringLiteral("the contact %1 was deleted, but the source could not synchronise after it: %2")
                          .arg(quotedText(uri), remote.syncFailures().isEmpty() ? remote.errorText() : remote.syncFailures()));
    }
    // The library takes the deleted contact out of its person.
    const QString failure = m_database->lastFailureText();
    // This refuses although the contact is gone from its source, because the person database still
    // holds it; the message therefore tells both halves.
    if (!failure.isNull()) {
        return reportError(ExitStatus::Refused, QStringLiteral("deleted the contact %1, but it stays in its person: %2").arg(quotedText(uri), failure));
    }
    return int(ExitStatus::Success);
}

// Checks the assignments, the source and the collection before the first sync, so a mistake in
// them costs no waiting for a server. Only assignments that cannot be parsed count as bad usage;
// the later failures are refusals.
int StoreCommands::add(const QStringList &assignments, const QString &collection, const QString &sourceId)
{
    NewContact contact;
    if (!contact.parse(assignments)) {
        return reportError(ExitStatus::BadUsage, contact.errorText());
    }
    QVariantMap properties = contact.properties();
    // Adding asks only the sources already loaded; listing them loads the plugins.
    const QStringList editable = editableSourceIds();
    const QString target = sourceId.isEmpty() ? InstalledSources::defaultId() : sourceId;
    // This check must come first, since the two messages below list the editable sources and would
    // end in an empty list.
    if (editable.isEmpty()) {
        return reportError(ExitStatus::Refused, QStringLiteral("no editable data source is installed"));
    }
    if (target.isEmpty()) {
        return reportError(ExitStatus::Refused, QStringLiteral("no editable data source keeps its contacts on this machine; name one with --source: %1")
                                                    .arg(editable.join(s_listSeparator)));
    }
    if (!editable.contains(target)) {
        return reportError(ExitStatus::Refused, QStringLiteral("no editable data source %1 is installed; the editable ones are %2")
                                                    .arg(quotedText(target), editable.join(s_listSeparator)));
    }
    // For a source without such a place no collection is recorded, and reportAdded() then prints
    // no note about one.
    if (const Orvel::NewContactPlace *place = InstalledSources::newContactPlace(target)) {
        const int status = chooseCollection(*place, collection, &properties);
        if (status != int(ExitStatus::Success)) {
            return status;
        }
    }
    // Our own UID finds the new contact in the listing.
    m_addedUid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // An insert replaces an existing value, so the contact carries the very UID that reportAdded()
    // searches for.
    properties.insert(Orvel::AbstractContact::UidProperty, m_addedUid);

    RemoteSource remote(Orvel::PersonPluginManager::dataSource(target));
    if (!remote.synchronize()) {
        return reportError(ExitStatus::Refused, remote.errorText());
    }
    LogFilter::takeSourceWarning();
    if (!Orvel::PersonPluginManager::addContact(properties, target)) {
        // The sources say why only in their log.
        const QString reason = refusalReason(remote);
        const QString refusal = QStringLiteral("the data source %1 did not create the contact").arg(quotedText(target));
        return reportError(ExitStatus::Refused, reason.isEmpty() ? refusal : refusal + QStringLiteral(": ") + reason);
    }
    if (!remote.awaitAnswer()) {
        return reportError(ExitStatus::Refused, QStringLiteral("the contact was not created: %1").arg(remote.errorText()));
    }
    // The sync after the change brings the new card into the listing; should it fail, reportAdded() says so.
    remote.synchronize();
    return int(ExitStatus::Success);
}

// Records the folder and the collection for reportAdded() and adds the collection to the
// properties. With the collections "a" and "b" and none requested, "a" is taken; a folder that
// holds none leaves the properties unchanged.
int StoreCommands::chooseCollection(const Orvel::NewContactPlace &place, const QString &collection, QVariantMap *properties)
{
    // A null text means the place accepts new contacts; an empty text that is not null would still
    // refuse.
    const QString refusal = place.newContactRefusal();
    if (!refusal.isNull()) {
        return reportError(ExitStatus::Refused, refusal);
    }
    const QString folder = place.newContactPlace();
    m_addedPlace = folder;
    const QStringList collections = place.newContactCollections();
    if (!collection.isEmpty() && !collections.contains(collection)) {
        return reportError(ExitStatus::Refused,
                           collections.isEmpty() ? QStringLiteral("no collection %1: the contact folder %2 holds none").arg(quotedText(collection), quotedText(folder))
                                                 : QStringLiteral("no collection %1 in %2; its collections are %3")
                                                       .arg(quotedText(collection), quotedText(folder), collections.join(s_listSeparator)));
    }
    // Other programs reading a folder of collections look only inside the collections.
    m_addedCollection = collection.isEmpty() ? collections.value(0) : collection;
    if (!m_addedCollection.isEmpty()) {
        properties->insert(Orvel::AbstractContact::CollectionProperty, m_addedCollection);
    }
    return int(ExitStatus::Success);
}

// Returns success even when the contact is not listed, because add() has already created it and a
// failure status would suggest trying again.
int StoreCommands::reportAdded() const
{
    const QString uri = m_catalog->contactWithUid(m_addedUid);
    if (uri.isNull()) {
        reportWarning(QStringLiteral("the contact was created, but no data source lists it"));
        return int(ExitStatus::Success);
    }
    writeOutput(uri + QLatin1Char('\n'));
    if (!m_addedCollection.isEmpty()) {
        reportNote(QStringLiteral("added to the collection %1 of %2").arg(quotedText(m_addedCollection), quotedText(m_addedPlace)));
    }
    return int(ExitStatus::Success);
}
