// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondata.h"

#include <LumoPeopleBackend/abstracteditablecontact.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/contactmonitor.h>
#include "corelogging.h"
#include "global.h"
#include "metacontact.h"
#include "personmanager.h"
#include "personpicture.h"
#include "personpluginmanager.h"
#include "personuri.h"

#include <QHash>
#include <QImage>
#include <QSharedPointer>

using namespace Orvel;

// Presence is read under this key, not under AbstractContact::PresenceProperty.
static const QString s_presenceKey = QStringLiteral("telepathy-presence");

// Holds the state behind a PersonData: the id it was built from, the monitors of its contacts and
// the MetaContact that the getters read. Two kinds of signal keep it current. Merges and unmerges
// come from the PersonManager, pass concerns() and run resolve(), which works out the contacts
// again and has only a real difference announced. Deliveries, changes and removals come from the
// monitors to onContactChanged(), which alters one contact in the MetaContact and then announces
// it. The constructor connects the manager and then calls resolve() once for the first state.
class Orvel::PersonDataPrivate
{
public:
    PersonDataPrivate() = default;
    Q_DISABLE_COPY(PersonDataPrivate)

    QVariant property(const QString &key) const
    {
        return metaContact.personContact()->customProperty(key);
    }

    QStringList distinctTexts(const QString &key) const
    {
        QStringList texts;
        const QVariantList values = property(key).toList();
        for (const QVariant &value : values) {
            texts.append(value.toString());
        }
        texts.removeDuplicates();
        return texts;
    }

    /** Whether a contact changing person, to @p personUri or to none, may change the person followed. */
    bool concerns(const QString &contactUri, const QString &personUri) const
    {
        // A contact matters when it is the one followed, when it belongs to the person already, or
        // when it joins that person. The last test needs a non-empty URI, because a removal passes
        // an empty one, which would match a MetaContact whose own URI is empty.
        return contactUri == id || contactUris.contains(contactUri) || (!personUri.isEmpty() && personUri == metaContact.personUri());
    }

    /** Works out from the database which contacts form the person now and follows them; whether that changed the person. */
    bool resolve(PersonData *q);

    QString id;
    // As last worked out, including contacts whose source is missing.
    QStringList contactUris;
    QHash<QString, QSharedPointer<ContactMonitor>> monitors;
    MetaContact metaContact;

private:
    QSharedPointer<ContactMonitor> monitorFor(const QString &contactUri, PersonData *q) const;
};

QSharedPointer<ContactMonitor> PersonDataPrivate::monitorFor(const QString &contactUri, PersonData *q) const
{
    const QString sourceId = QUrl(contactUri, QUrl::TolerantMode).scheme();
    BasePersonsDataSource *const source = PersonPluginManager::dataSource(sourceId);
    if (!source) {
        qCWarning(LUMO_PEOPLE_CORE) << "error: creating PersonData for unknown contact" << contactUri << id;
        return nullptr;
    }
    const QSharedPointer<ContactMonitor> monitor = source->contactMonitor(contactUri);
    if (!monitor) {
        qCWarning(LUMO_PEOPLE_CORE) << "Data source" << sourceId << "has no monitor for contact" << contactUri;
        return nullptr;
    }
    // Also when the contact is not there yet: the source may deliver it later.
    QObject::connect(monitor.data(), &ContactMonitor::contactChanged, q, &PersonData::onContactChanged);
    return monitor;
}

bool PersonDataPrivate::resolve(PersonData *q)
{
    PersonManager *const manager = PersonManager::instance();
    const QString personUri = isPersonUri(id) ? id : manager->personUriForContact(id);
    const QStringList uris = personUri.isEmpty() ? QStringList{id} : manager->contactsForPersonUri(personUri);

    for (auto it = monitors.begin(); it != monitors.end();) {
        if (uris.contains(it.key())) {
            ++it;
            continue;
        }
        // Others may share the monitor and keep it alive; without the disconnect its next signal
        // would put the departed contact back into metaContact.
        QObject::disconnect(it.value().data(), &ContactMonitor::contactChanged, q, &PersonData::onContactChanged);
        it = monitors.erase(it);
    }
    QMap<QString, AbstractContact::Ptr> contacts;
    for (const QString &contactUri : uris) {
        QSharedPointer<ContactMonitor> monitor = monitors.value(contactUri);
        // A contact without a source was reported when it first came.
        if (!monitor && !contactUris.contains(contactUri)) {
            // Reached only for a contact new to the list, so one that got no monitor is asked for
            // again only after it has left the list and come back.
            monitor = monitorFor(contactUri, q);
            if (monitor) {
                monitors.insert(contactUri, monitor);
            }
        }
        if (monitor && monitor->contact()) {
            contacts.insert(contactUri, monitor->contact());
        }
    }
    // Replaced only after the loop, which needs the previous list to tell new contacts from known
    // ones.
    contactUris = uris;

    const QString oldPersonUri = metaContact.personUri();
    const QStringList oldContactUris = metaContact.contactUris();
    // With no person URI the list is just id, so contacts holds one entry or none. One entry makes
    // the contact stand for itself under id; none, as before its first delivery, builds the
    // MetaContact from an empty URI and no contacts.
    if (!personUri.isEmpty() || contacts.size() != 1) {
        metaContact = MetaContact(personUri, contacts);
    } else {
        metaContact = MetaContact(id, contacts.first());
    }
    // Compares the URI and the contact list, not the contacts' data: changes in that data reach
    // onContactChanged() instead.
    return metaContact.personUri() != oldPersonUri || metaContact.contactUris() != oldContactUris;
}

PersonData::PersonData(const QString &id, QObject *parent)
    : QObject(parent)
    , d(new PersonDataPrivate)
{
    // Nothing is connected for an empty id, so no merge or delivery reaches the object and it
    // stays empty.
    if (id.isEmpty()) {
        return;
    }
    d->id = id;
    // Connected first, so that no merge falls between reading the person and listening.
    PersonManager *const manager = PersonManager::instance();
    const auto follow = [this](const QString &contactUri, const QString &personUri) {
        if (d->concerns(contactUri, personUri) && d->resolve(this)) {
            Q_EMIT dataChanged();
        }
    };
    connect(manager, &PersonManager::contactAddedToPerson, this, follow);
    // Only the contact is taken from this signal; the empty person URI tells concerns() that it
    // joined none.
    connect(manager, &PersonManager::contactRemovedFromPerson, this, [follow](const QString &contactUri) {
        follow(contactUri, QString());
    });
    d->resolve(this);
}

PersonData::~PersonData() = default;

QString PersonData::personUri() const
{
    return d->metaContact.personUri();
}

QStringList PersonData::contactUris() const
{
    return d->metaContact.contactUris();
}

bool PersonData::isValid() const
{
    return !personUri().isEmpty();
}

QString PersonData::name() const
{
    return d->property(AbstractContact::NameProperty).toString();
}

QString PersonData::presence() const
{
    return d->property(AbstractContact::PresenceProperty).toString();
}

QUrl PersonData::pictureUrl() const
{
    return d->property(AbstractContact::PictureProperty).toUrl();
}

QString PersonData::email() const
{
    return d->property(AbstractContact::EmailProperty).toString();
}

QStringList PersonData::groups() const
{
    return d->distinctTexts(AbstractContact::GroupsProperty);
}

QStringList PersonData::allEmails() const
{
    return d->distinctTexts(AbstractContact::AllEmailsProperty);
}

QPixmap PersonData::photo() const
{
    const QImage image = picture();
    return image.isNull() ? PersonPicture::placeholder() : QPixmap::fromImage(image);
}

QImage PersonData::picture(const QSize &size) const
{
    return PersonPicture::ofContact(d->metaContact.personContact(), size);
}

QString PersonData::presenceIconName() const
{
    return iconNameForPresenceString(d->property(s_presenceKey).toString());
}

bool PersonData::isEditable() const
{
    return dynamic_cast<const AbstractEditableContact *>(d->metaContact.personContact().data());
}

QVariant PersonData::contactCustomProperty(const QString &key) const
{
    return d->property(key);
}

bool PersonData::setContactCustomProperty(const QString &key, const QVariant &value)
{
    // Held for the call: a change the write announces replaces the person's contact.
    const AbstractContact::Ptr held = d->metaContact.personContact();
    auto *const contact = dynamic_cast<AbstractEditableContact *>(held.data());
    // A contact that cannot be edited makes the cast give null, and the call returns false without
    // writing.
    return contact && contact->setCustomProperty(key, value);
}

void PersonData::onContactChanged()
{
    const auto *const monitor = qobject_cast<const ContactMonitor *>(sender());
    if (!monitor) {
        return;
    }
    const QString contactUri = monitor->contactUri();
    // A null contact means the source no longer has it. Its monitor stays connected and in
    // monitors, so a later delivery is taken in again by insertContact().
    if (const AbstractContact::Ptr contact = monitor->contact()) {
        // resolve() leaves out contacts not delivered yet, so their first delivery is an insertion
        // and later ones are updates.
        if (d->metaContact.contactUris().contains(contactUri)) {
            d->metaContact.updateContact(contactUri, contact);
        } else {
            d->metaContact.insertContact(contactUri, contact);
        }
    } else {
        d->metaContact.removeContact(contactUri);
    }
    Q_EMIT dataChanged();
}
