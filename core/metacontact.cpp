// SPDX-License-Identifier: LGPL-2.1-or-later
#include "metacontact.h"

#include "corelogging.h"
#include "metacontactproxy.h"
#include "personpicture.h"

#include <QVarLengthArray>

using namespace Orvel;

// Holds a person's members in a shared, reference-counted record and keeps one contact ready to
// answer for them. Lookups read the record in place; changes detach it, edit the member list and
// then call rebuildPersonContact(), which picks the sole member or makes a new proxy. Pictures are
// cached outside the record, in PersonPicture, so a change must also drop those of the contacts it
// affects, before the pointer to them is gone.
class Orvel::MetaContactData : public QSharedData
{
public:
    struct Member {
        QString uri;
        AbstractContact::Ptr contact;
    };

    QString personUri;
    // Nearly every person is one contact: its member is held in place, not in lists of its own.
    QVarLengthArray<Member, 1> members;
    AbstractContact::Ptr personContact;

    MetaContactData() = default;
    MetaContactData(const MetaContactData &other) = default;
    ~MetaContactData()
    {
        forgetProxyPicture();
    }

    /** Drops the cached pictures of the proxy answering for the members: no other meta-contact asks it for one. */
    void forgetProxyPicture() const
    {
        // A sole member that is itself the person contact keeps its pictures here; updateContact()
        // and removeContact() drop them where needed. The pointer is null in a new record until
        // its first rebuild.
        if (personContact && (members.size() != 1 || members.first().contact != personContact)) {
            PersonPicture::forget(personContact.data());
        }
    }

    int indexOf(const QString &contactUri) const
    {
        for (int position = 0; position < members.size(); ++position) {
            if (members.at(position).uri == contactUri) {
                return position;
            }
        }
        return -1;
    }

    AbstractContact::List contacts() const
    {
        AbstractContact::List list;
        list.reserve(members.size());
        for (const Member &member : members) {
            list.append(member.contact);
        }
        return list;
    }
};

MetaContact::MetaContact()
    : d(new MetaContactData)
{
    rebuildPersonContact();
}

MetaContact::MetaContact(const QString &personUri, const QMap<QString, AbstractContact::Ptr> &contacts)
    : d(new MetaContactData)
{
    d->personUri = personUri;
    for (auto it = contacts.constBegin(); it != contacts.constEnd(); ++it) {
        appendContact(it.key(), it.value());
    }
    // Built once after the loop, not per contact. Null contacts were refused, so there may be
    // fewer members than map entries.
    rebuildPersonContact();
}

MetaContact::MetaContact(const QString &contactUri, const AbstractContact::Ptr &contact)
    : d(new MetaContactData)
{
    // Set even if the contact is null; the person then has a URI but no members, and isValid() is
    // false.
    d->personUri = contactUri;
    appendContact(contactUri, contact);
    rebuildPersonContact();
}

MetaContact::MetaContact(const MetaContact &other) = default;

MetaContact &MetaContact::operator=(const MetaContact &other) = default;

MetaContact::~MetaContact() = default;

const QString &MetaContact::personUri() const
{
    return d->personUri;
}

QStringList MetaContact::contactUris() const
{
    QStringList uris;
    uris.reserve(d->members.size());
    for (const MetaContactData::Member &member : d->members) {
        uris.append(member.uri);
    }
    return uris;
}

AbstractContact::List MetaContact::contacts() const
{
    return d->contacts();
}

int MetaContact::contactCount() const
{
    return d->members.size();
}

const QString &MetaContact::contactUri(int position) const
{
    return d->members.at(position).uri;
}

const AbstractContact::Ptr &MetaContact::contactAt(int position) const
{
    return d->members.at(position).contact;
}

int MetaContact::indexOfContact(const QString &contactUri) const
{
    return d->indexOf(contactUri);
}

AbstractContact::Ptr MetaContact::contact(const QString &contactUri) const
{
    const int position = d->indexOf(contactUri);
    return position < 0 ? AbstractContact::Ptr() : d->members.at(position).contact;
}

const AbstractContact::Ptr &MetaContact::personContact() const
{
    return d->personContact;
}

bool MetaContact::isValid() const
{
    return !d->members.isEmpty();
}

int MetaContact::insertContact(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    const int position = appendContact(contactUri, contact);
    if (position >= 0) {
        rebuildPersonContact();
    }
    return position;
}

int MetaContact::updateContact(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    // Look up through the const record: a mere lookup must not detach a shared copy.
    const int position = d.constData()->indexOf(contactUri);
    if (position < 0) {
        qCWarning(LUMO_PEOPLE_CORE) << "contact not part of the metacontact";
        return -1;
    }
    // The member's picture may be what changed, and so the person's.
    PersonPicture::forget(d.constData()->members.at(position).contact.data());
    // A source may announce a change with a new object instead of the one it gave before;
    // keeping the old one would show stale data for good.
    if (contact && contact != d.constData()->members.at(position).contact) {
        // The non-const access detaches here, so other copies keep the old object; the position
        // still holds because the clone has the same member order.
        d->members[position].contact = contact;
        rebuildPersonContact();
    } else {
        // Same object or null pointer: the person contact stays, but a proxy's cached picture may
        // have been made from the changed member.
        d.constData()->forgetProxyPicture();
    }
    return position;
}

int MetaContact::removeContact(const QString &contactUri)
{
    const int position = d.constData()->indexOf(contactUri);
    if (position < 0) {
        return -1;
    }
    // Must come before the removal: afterwards the position names the next member, or none.
    PersonPicture::forget(d.constData()->members.at(position).contact.data());
    d->members.remove(position);
    rebuildPersonContact();
    return position;
}

int MetaContact::appendContact(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    if (!contact) {
        // The proxy and every reader rely on members being real contacts.
        qCWarning(LUMO_PEOPLE_CORE) << "Ignoring a null contact for" << contactUri;
        return -1;
    }
    // Checked through the const record, so a refused contact leaves a shared copy undetached and
    // the person contact as it was.
    if (d.constData()->indexOf(contactUri) >= 0) {
        qCWarning(LUMO_PEOPLE_CORE) << "Inserting an already-present contact" << contactUri;
        return -1;
    }
    const int position = d->members.size();
    d->members.append(MetaContactData::Member{contactUri, contact});
    return position;
}

void MetaContact::rebuildPersonContact()
{
    // personContact is still the outgoing one here. Going from two members to one, the remaining
    // member differs from the old proxy, so the proxy's pictures are dropped before the pointer is
    // replaced.
    d->forgetProxyPicture();
    if (d->members.size() == 1) {
        d->personContact = d->members.first().contact;
    } else {
        // Also taken with no members: an empty proxy keeps personContact() from being null.
        d->personContact = AbstractContact::Ptr(new MetaContactProxy(d->contacts()));
    }
}
