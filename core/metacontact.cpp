#include "metacontact.h"

#include "corelogging.h"
#include "metacontactproxy.h"
#include "personpicture.h"

using namespace Orvel;

class Orvel::MetaContactData : public QSharedData
{
public:
    QString personUri;
    QStringList contactUris;
    AbstractContact::List contacts;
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
        if (personContact && !contacts.contains(personContact)) {
            PersonPicture::forget(personContact.data());
        }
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
    rebuildPersonContact();
}

MetaContact::MetaContact(const QString &contactUri, const AbstractContact::Ptr &contact)
    : d(new MetaContactData)
{
    d->personUri = contactUri;
    appendContact(contactUri, contact);
    rebuildPersonContact();
}

MetaContact::MetaContact(const MetaContact &other) = default;

MetaContact &MetaContact::operator=(const MetaContact &other) = default;

MetaContact::~MetaContact() = default;

QString MetaContact::personUri() const
{
    return d->personUri;
}

QStringList MetaContact::contactUris() const
{
    return d->contactUris;
}

AbstractContact::List MetaContact::contacts() const
{
    return d->contacts;
}

AbstractContact::Ptr MetaContact::contact(const QString &contactUri) const
{
    const int position = d->contactUris.indexOf(contactUri);
    return position < 0 ? AbstractContact::Ptr() : d->contacts.at(position);
}

const AbstractContact::Ptr &MetaContact::personContact() const
{
    return d->personContact;
}

bool MetaContact::isValid() const
{
    return !d->contacts.isEmpty();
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
    const int position = d.constData()->contactUris.indexOf(contactUri);
    if (position < 0) {
        qCWarning(LUMO_PEOPLE_CORE) << "contact not part of the metacontact";
        return -1;
    }
    // The member's picture may be what changed, and so the person's.
    PersonPicture::forget(d.constData()->contacts.at(position).data());
    // A source may announce a change with a new object instead of the one it gave before;
    // keeping the old one would show stale data for good.
    if (contact && contact != d.constData()->contacts.at(position)) {
        d->contacts[position] = contact;
        rebuildPersonContact();
    } else {
        d.constData()->forgetProxyPicture();
    }
    return position;
}

int MetaContact::removeContact(const QString &contactUri)
{
    const int position = d.constData()->contactUris.indexOf(contactUri);
    if (position < 0) {
        return -1;
    }
    PersonPicture::forget(d.constData()->contacts.at(position).data());
    d->contacts.removeAt(position);
    d->contactUris.removeAt(position);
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
    if (d.constData()->contactUris.contains(contactUri)) {
        qCWarning(LUMO_PEOPLE_CORE) << "Inserting an already-present contact" << contactUri;
        return -1;
    }
    const int position = d->contacts.size();
    d->contacts.append(contact);
    d->contactUris.append(contactUri);
    return position;
}

void MetaContact::rebuildPersonContact()
{
    d->forgetProxyPicture();
    if (d->contacts.size() == 1) {
        d->personContact = d->contacts.first();
    } else {
        d->personContact = AbstractContact::Ptr(new MetaContactProxy(d->contacts));
    }
}
