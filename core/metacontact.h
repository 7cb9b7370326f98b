// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_METACONTACT_H
#define ORVEL_METACONTACT_H

#include <LumoPeopleBackend/abstractcontact.h>
#include <LumoPeople/lumopeople_export.h>

#include <QMap>
#include <QSharedDataPointer>
#include <QStringList>

namespace Orvel
{
class MetaContactData;

/**
 * The contacts of one person, with one person contact answering for all of them.
 *
 * An implicitly shared value: copies are cheap, modifications detach. The person
 * contact is the member itself when there is exactly one, otherwise a proxy that
 * merges the answers of all members; it is rebuilt on every membership change.
 * Members keep their insertion order. Internal to the library.
 */
class LUMOPEOPLE_EXPORT MetaContact
{
public:
    /** An empty person: null person URI, no contacts. */
    MetaContact();
    /** A person of the contacts of @p contacts, inserted in ascending contact URI order. */
    MetaContact(const QString &personUri, const QMap<QString, AbstractContact::Ptr> &contacts);
    /** A person of one contact whose person URI is the contact URI. */
    MetaContact(const QString &contactUri, const AbstractContact::Ptr &contact);
    MetaContact(const MetaContact &other);
    MetaContact &operator=(const MetaContact &other);
    ~MetaContact();

    const QString &personUri() const;
    QStringList contactUris() const;
    AbstractContact::List contacts() const;

    /** The number of members; contactUris() and contacts() make a list at each call. */
    int contactCount() const;
    /** The URI of the member at @p position, which must be in range. */
    const QString &contactUri(int position) const;
    /** The member at @p position, which must be in range. */
    const AbstractContact::Ptr &contactAt(int position) const;
    /** The position of the member with URI @p contactUri, or -1. */
    int indexOfContact(const QString &contactUri) const;

    /** The member with URI @p contactUri, or a null pointer. */
    AbstractContact::Ptr contact(const QString &contactUri) const;

    /** The contact that stands for the whole person; never null. */
    const AbstractContact::Ptr &personContact() const;

    /** Whether the person has at least one contact. */
    bool isValid() const;

    /** Adds a member; its position, or -1 when @p contactUri is already a member or @p contact is null. */
    int insertContact(const QString &contactUri, const AbstractContact::Ptr &contact);

    /**
     * Records that member @p contactUri changed; its position, or -1 when it is no member.
     * When the source hands over a different object, that object replaces the stored one,
     * so the person shows the new data.
     */
    int updateContact(const QString &contactUri, const AbstractContact::Ptr &contact);

    /** Removes a member; the position it had, or -1 when it was no member. */
    int removeContact(const QString &contactUri);

private:
    int appendContact(const QString &contactUri, const AbstractContact::Ptr &contact);
    void rebuildPersonContact();

    QSharedDataPointer<MetaContactData> d;
};

}

Q_DECLARE_TYPEINFO(Orvel::MetaContact, Q_MOVABLE_TYPE);

#endif
