// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contactediting.h"

#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/abstracteditablecontact.h>
#include <LumoPeopleBackend/allcontactsmonitor.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/newcontactplace.h>

#include <QDir>
#include <QFileInfo>

using Orvel::AbstractContact;
using Orvel::AbstractEditableContact;

namespace
{
/** The fields the editor offers, each written as the vCard mapping writes it. */
const QStringList &singleFields()
{
    static const QStringList keys = {AbstractContact::NameProperty, AbstractContact::OrganizationProperty,
                                     AbstractContact::TitleProperty, AbstractContact::BirthdayProperty,
                                     AbstractContact::NoteProperty};
    return keys;
}

const QStringList &listFields()
{
    static const QStringList keys = {AbstractContact::AllEmailsProperty, AbstractContact::AllPhoneNumbersProperty,
                                     AbstractContact::GroupsProperty, AbstractContact::AllImppProperty};
    return keys;
}

/** @p value as the editor shows it: lists without blank entries, texts trimmed. */
QVariant shown(const QString &key, const QVariant &value)
{
    // A missing value becomes an empty list or text, so absent and blank compare equal in save().
    // A list of " x " and " " comes out as the one entry "x".
    if (listFields().contains(key)) {
        QStringList values;
        const QStringList given = value.toStringList();
        for (const QString &entry : given) {
            if (!entry.trimmed().isEmpty()) {
                values.append(entry.trimmed());
            }
        }
        return values;
    }
    return value.toString().trimmed();
}

/** The contact @p uri as the data source whose scheme it has holds it now, or null. */
/** The first data source, in registry order, that keeps new contacts in collections of its own. */
Orvel::BasePersonsDataSource *collectionSource(Orvel::NewContactPlace **place)
{
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : sources) {
        // A source qualifies by implementing NewContactPlace as well; @p place is written just
        // when one is found, so callers start it at null.
        if (auto *const found = qobject_cast<Orvel::NewContactPlace *>(source)) {
            *place = found;
            return source;
        }
    }
    return nullptr;
}

AbstractContact::Ptr currentContact(const QString &uri)
{
    // The part before the first colon picks the source: "abc" for "abc:12:x".
    Orvel::BasePersonsDataSource *const source = Orvel::PersonPluginManager::dataSource(uri.section(QLatin1Char(':'), 0, 0));
    if (!source) {
        return {};
    }
    const QSharedPointer<Orvel::AllContactsMonitor> monitor = source->allContactsMonitor();
    // A URI the monitor does not hold gives a null pointer, as does a source without a monitor, so
    // callers have one case to test.
    return monitor ? monitor->contacts().value(uri) : AbstractContact::Ptr();
}
}

QStringList ContactEditing::addressBooks() const
{
    Orvel::NewContactPlace *place = nullptr;
    return collectionSource(&place) ? place->newContactCollections() : QStringList();
}

bool ContactEditing::addContact(const QVariantMap &properties, const QString &addressBook) const
{
    Orvel::NewContactPlace *place = nullptr;
    Orvel::BasePersonsDataSource *const source = collectionSource(&place);
    // Without a chosen book, or a source that has books, the plugin manager picks the source and
    // the properties go as given.
    if (addressBook.isEmpty() || !source) {
        return Orvel::PersonPluginManager::addContact(properties);
    }
    QVariantMap placed = properties;
    // Replaces a collection already in @p properties. The source's id goes along because the book
    // is one of this source's collections, found by the same search as in addressBooks().
    placed.insert(AbstractContact::CollectionProperty, addressBook);
    return Orvel::PersonPluginManager::addContact(placed, source->dataSourceId());
}

QString ContactEditing::merge(const QStringList &uris) const
{
    return Orvel::mergeContacts(uris);
}

bool ContactEditing::unmerge(const QString &contactUri) const
{
    return Orvel::unmergeContact(contactUri);
}

bool ContactEditing::separate(const QString &personUri) const
{
    const QString stored = storedPerson(personUri);
    return !stored.isEmpty() && Orvel::unmergeContact(stored);
}

QStringList ContactEditing::contactsOf(const QString &personUri) const
{
    const QString stored = storedPerson(personUri);
    if (stored.isEmpty()) {
        return {personUri};
    }
    return PersonManager::instance()->contactsForPersonUri(stored);
}

QString ContactEditing::storedPerson(const QString &uri)
{
    // A person URI comes back as it is, whether or not the database holds that person; a contact
    // URI is looked up.
    return Orvel::isPersonUri(uri) ? uri : PersonManager::instance()->personUriForContact(uri);
}

QString ContactEditing::label(const QString &contactUri) const
{
    const AbstractContact::Ptr contact = currentContact(contactUri);
    if (!contact) {
        return contactUri;
    }
    const QString name = contact->customProperty(AbstractContact::NameProperty).toString();
    const QString file = contact->customProperty(AbstractContact::VCardFileProperty).toString();
    // A file "/people/Work/ann.vcf" gives the book "Work"; a contact without a file is placed by
    // the scheme of its URI instead.
    const QString book = file.isEmpty() ? contactUri.section(QLatin1Char(':'), 0, 0) : QFileInfo(file).dir().dirName();
    return tr("%1 in %2").arg(name.isEmpty() ? contactUri : name, book);
}

bool ContactEditing::isEditable(const QString &contactUri) const
{
    // A null contact casts to null, so an unknown URI counts as not editable.
    return dynamic_cast<const AbstractEditableContact *>(currentContact(contactUri).data());
}

QVariantMap ContactEditing::fields(const QString &contactUri) const
{
    QVariantMap values;
    const AbstractContact::Ptr contact = currentContact(contactUri);
    for (const QStringList *keys : {&singleFields(), &listFields()}) {
        for (const QString &key : *keys) {
            // An unknown contact still gets an entry per field, each empty, so the map has the
            // same keys for any URI.
            values.insert(key, shown(key, contact ? contact->customProperty(key) : QVariant()));
        }
    }
    return values;
}

ContactEditing::SaveOutcome ContactEditing::save(const QString &contactUri, const QVariantMap &opened, const QVariantMap &edited)
{
    // Cleared first, so that a refusal in the last save does not outlast it; setRefusedField()
    // signals just when the name changes.
    setRefusedField(QString());
    if (!isEditable(contactUri)) {
        return NotEditable;
    }
    // Each field is compared in three states: as the editor opened with it, as it comes back, and
    // as the source holds it now. A key missing from @p edited reads as blank, so it counts as
    // cleared when @p opened had a value.
    const QVariantMap current = fields(contactUri);
    QStringList changedKeys;
    for (auto field = current.cbegin(); field != current.cend(); ++field) {
        const QVariant before = shown(field.key(), opened.value(field.key()));
        if (shown(field.key(), edited.value(field.key())) == before) {
            continue;
        }
        // The source would overwrite the other program's change without a word.
        if (field.value() != before) {
            // Returning before the first write leaves the whole contact untouched. Opened as "A",
            // edited to "B" and now "C" ends here; left at "A" by the user, the field was skipped
            // above and does not block the save.
            return ChangedElsewhere;
        }
        changedKeys.append(field.key());
    }
    if (changedKeys.isEmpty()) {
        return NothingChanged;
    }
    // Writes run in key order, as QVariantMap sorts its keys. A refusal ends the loop, and the
    // fields written before it stay written.
    for (const QString &key : qAsConst(changedKeys)) {
        // Looked up for every write: a write replaces the contact the source holds.
        const AbstractContact::Ptr contact = currentContact(contactUri);
        auto *const editable = dynamic_cast<AbstractEditableContact *>(contact.data());
        if (!editable) {
            return NotEditable;
        }
        if (!editable->setCustomProperty(key, shown(key, edited.value(key)))) {
            setRefusedField(key);
            return Refused;
        }
    }
    return Saved;
}

QString ContactEditing::refusedField() const
{
    return m_refusedField;
}

void ContactEditing::setRefusedField(const QString &key)
{
    if (key != m_refusedField) {
        m_refusedField = key;
        Q_EMIT refusedFieldChanged();
    }
}
