// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDCONTACTMAPPING_H
#define VCARDCONTACTMAPPING_H

#include "vcard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

/**
 * Between vCard properties and contact properties (the Orvel::AbstractContact keys): what
 * a card tells of a contact, and the card text a new contact or a changed contact property
 * makes.
 *
 * Each failure comes with a problem, worded for a message: "the value of \"birthday\" is not
 * a date".
 */
class VCardContactMapping
{
public:
    VCardContactMapping() = delete;

    /**
     * The contact's properties of @p card; keys are absent when the card has no such data.
     * The name is the first the card has of FN, N, the organisation, the preferred e-mail
     * address and the preferred phone number. An inline picture whose header gives more than
     * AbstractContact::MaximumPicturePixels is not decoded: the card has no picture then.
     */
    static QVariantMap contactProperties(const VCard &card);
    /**
     * The contact property @p key of the card of text @p cardText, as contactProperties() of
     * the parsed card holds it (invalid when absent), drawn from the lines of the vCard
     * properties it depends on alone: much cheaper than parsing the whole card.
     */
    static QVariant contactProperty(const QByteArray &cardText, const QString &key);

    /** The contact property keys createCard() and withProperty() can write. */
    static QStringList writableKeys();
    /**
     * A new vCard 4.0 card with UID @p uid from contact-key @p properties ("name",
     * "email"/"all-email", "phoneNumber"/"all-phoneNumber", "all-groups", "picture" as a
     * QImage (inline PNG) or QUrl, "organization", "note", "birthday", "nickname", "title" and
     * "all-impp"). Keys it cannot write are left out, as are null and empty values. An empty
     * QByteArray, with @p problem set, when a value cannot be written for its key (see
     * withProperty()) or @p uid holds a control character.
     */
    static QByteArray createCard(const QVariantMap &properties, const QString &uid, QString *problem = nullptr);
    /**
     * @p cardText with the property of contact key @p key given the value @p value (removed
     * when null), as VCardWriter::withProperty() writes it. For "organization" only the first
     * ORG component is replaced; the units after it stay. An empty QByteArray, with
     * @p problem set, when the key cannot be written, @p cardText holds no card, or the
     * property cannot hold @p value: a birthday that is not a date, a URI (all-impp) or a
     * text with a control character (text may hold tabs and line breaks), a picture that is
     * neither a QImage nor a valid QUrl, or a QImage of more than
     * AbstractContact::MaximumPicturePixels, which no reader would decode.
     */
    static QByteArray withProperty(const QByteArray &cardText, const QString &key, const QVariant &value,
                                   QString *problem = nullptr);
};

#endif
