// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_ABSTRACTCONTACT_H
#define ORVEL_ABSTRACTCONTACT_H

#include <LumoPeopleBackend/lumopeoplebackend_export.h>

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QMetaType>
#include <QSharedData>
#include <QSize>
#include <QString>
#include <QVariant>

namespace Orvel
{

/**
 * One entry of one data source: an address-book card, a roster entry, a phone contact.
 *
 * Contacts are asked for their properties by key and answer with a QVariant; a property
 * the contact does not have is answered with a null QVariant. Keys that begin with "all-"
 * name list-valued properties. Contacts are reference counted and travel as Ptr values.
 */
class LUMOPEOPLEBACKEND_EXPORT AbstractContact : public QSharedData
{
public:
    typedef QExplicitlySharedDataPointer<AbstractContact> Ptr;
    typedef QList<AbstractContact::Ptr> List;

    AbstractContact();
    virtual ~AbstractContact();

    /** The value of the property @p key, or a null QVariant when the contact has none. */
    virtual QVariant customProperty(const QString &key) const = 0;

    static const QString NameProperty;            ///< "name": the display name
    static const QString EmailProperty;           ///< "email": the preferred e-mail address
    static const QString PhoneNumberProperty;     ///< "phoneNumber": the preferred phone number
    static const QString AllPhoneNumbersProperty; ///< "all-phoneNumber": every phone number
    static const QString PresenceProperty;        ///< "presence": a presence string ("available", "away", ...)
    static const QString AllEmailsProperty;       ///< "all-email": every e-mail address
    static const QString PictureProperty;         ///< "picture": an image, or the URL of a local image file
    static const QString VCardProperty;           ///< "vcard": the contact as a vCard
    static const QString GroupsProperty;          ///< "all-groups": names of the contact's groups
    static const QString UidProperty;             ///< "uid": the UID of the contact's card
    static const QString OrganizationProperty;    ///< "organization": the organisation the contact works for
    static const QString TitleProperty;           ///< "title": the contact's job title
    static const QString NicknameProperty;        ///< "nickname": the contact's nickname
    static const QString NoteProperty;            ///< "note": a free text about the contact
    static const QString BirthdayProperty;        ///< "birthday": a date as the card gives it ("1980-03-22", "--03-22")
    static const QString AllImppProperty;         ///< "all-impp": every chat address, as a URI ("xmpp:...", "sip:...")
    static const QString VCardFileProperty;       ///< "vcard-file": the canonical absolute path of the file that holds the card
    static const QString CollectionProperty;      ///< "collection": of a new contact, the name of the collection to put it in

    /**
     * The most pixels (width × height) a picture may have: 40 megapixels. A few hundred
     * kilobytes of compressed picture can claim gigabytes of pixels, so readers of pictures
     * check the size a picture's header gives before decoding it and refuse larger ones.
     */
    static constexpr qint64 MaximumPicturePixels = 40000000;
    /** Whether a picture of @p size may be decoded: at least one pixel and at most MaximumPicturePixels. */
    static bool isAllowedPictureSize(const QSize &size);

private:
    Q_DISABLE_COPY(AbstractContact)
};

}

Q_DECLARE_METATYPE(Orvel::AbstractContact::Ptr)
Q_DECLARE_METATYPE(Orvel::AbstractContact::List)

#endif
