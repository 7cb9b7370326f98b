#include "persondata.h"

#include "abstracteditablecontact.h"
#include "basepersonsdatasource.h"
#include "contactmonitor.h"
#include "corelogging.h"
#include "global.h"
#include "metacontact.h"
#include "personmanager.h"
#include "personpicture.h"
#include "personpluginmanager.h"
#include "personuri.h"

#include <QImage>
#include <QSharedPointer>
#include <QVector>

using namespace Orvel;

// Presence is read under this key, not under AbstractContact::PresenceProperty.
static const QString s_presenceKey = QStringLiteral("telepathy-presence");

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

    QStringList contactUris;
    MetaContact metaContact;
    QVector<QSharedPointer<ContactMonitor>> monitors;
};

PersonData::PersonData(const QString &id, QObject *parent)
    : QObject(parent)
    , d(new PersonDataPrivate)
{
    if (id.isEmpty()) {
        return;
    }

    const QString personUri = isPersonUri(id) ? id : PersonManager::instance()->personUriForContact(id);
    d->contactUris = personUri.isEmpty() ? QStringList{id} : PersonManager::instance()->contactsForPersonUri(personUri);

    QMap<QString, AbstractContact::Ptr> contacts;
    for (const QString &contactUri : qAsConst(d->contactUris)) {
        const QString sourceId = QUrl(contactUri, QUrl::TolerantMode).scheme();
        BasePersonsDataSource *const source = PersonPluginManager::dataSource(sourceId);
        if (!source) {
            qCWarning(LUMO_PEOPLE_CORE) << "error: creating PersonData for unknown contact" << contactUri << id;
            continue;
        }
        const QSharedPointer<ContactMonitor> monitor = source->contactMonitor(contactUri);
        if (!monitor) {
            qCWarning(LUMO_PEOPLE_CORE) << "Data source" << sourceId << "has no monitor for contact" << contactUri;
            continue;
        }
        d->monitors.append(monitor);
        if (const AbstractContact::Ptr contact = monitor->contact()) {
            contacts.insert(contactUri, contact);
        }
        // Also when the contact is not there yet: the source may deliver it later.
        connect(monitor.data(), SIGNAL(contactChanged()), this, SLOT(onContactChanged()));
    }

    if (!personUri.isEmpty() || contacts.size() != 1) {
        d->metaContact = MetaContact(personUri, contacts);
    } else {
        d->metaContact = MetaContact(id, contacts.first());
    }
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
    const QVariant picture = d->property(AbstractContact::PictureProperty);
    QPixmap pixmap;
    if (picture.canConvert<QImage>()) {
        pixmap = QPixmap::fromImage(picture.value<QImage>());
    } else if (picture.canConvert<QUrl>()) {
        pixmap = PersonPicture::fromLocalFile(picture.toUrl());
    }
    return pixmap.isNull() ? PersonPicture::placeholder() : pixmap;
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
    auto *const contact = dynamic_cast<AbstractEditableContact *>(d->metaContact.personContact().data());
    return contact && contact->setCustomProperty(key, value);
}

void PersonData::onContactChanged()
{
    const auto *const monitor = qobject_cast<const ContactMonitor *>(sender());
    if (!monitor) {
        return;
    }
    const QString contactUri = monitor->contactUri();
    if (const AbstractContact::Ptr contact = monitor->contact()) {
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
