// SPDX-License-Identifier: LGPL-2.1-or-later
#include "abstractcontact.h"

using namespace Orvel;

// Defines the keys under which contacts are asked for their properties, and the size check for
// pictures. The keys are QString objects with static storage, so a static initialiser in another
// translation unit must not rely on them being constructed yet.
const QString AbstractContact::NameProperty = QStringLiteral("name");
const QString AbstractContact::EmailProperty = QStringLiteral("email");
const QString AbstractContact::PhoneNumberProperty = QStringLiteral("phoneNumber");
const QString AbstractContact::AllPhoneNumbersProperty = QStringLiteral("all-phoneNumber");
const QString AbstractContact::PresenceProperty = QStringLiteral("presence");
const QString AbstractContact::AllEmailsProperty = QStringLiteral("all-email");
const QString AbstractContact::PictureProperty = QStringLiteral("picture");
const QString AbstractContact::VCardProperty = QStringLiteral("vcard");
const QString AbstractContact::GroupsProperty = QStringLiteral("all-groups");
const QString AbstractContact::UidProperty = QStringLiteral("uid");
const QString AbstractContact::OrganizationProperty = QStringLiteral("organization");
const QString AbstractContact::TitleProperty = QStringLiteral("title");
const QString AbstractContact::NicknameProperty = QStringLiteral("nickname");
const QString AbstractContact::NoteProperty = QStringLiteral("note");
const QString AbstractContact::BirthdayProperty = QStringLiteral("birthday");
const QString AbstractContact::AllImppProperty = QStringLiteral("all-impp");
const QString AbstractContact::VCardFileProperty = QStringLiteral("vcard-file");
const QString AbstractContact::CollectionProperty = QStringLiteral("collection");

bool AbstractContact::isAllowedPictureSize(const QSize &size)
{
    // isEmpty() refuses a width or height below one; a default QSize is -1 × -1, whose product
    // would pass as 1. Widening the width first keeps the product from overflowing int: 50000 ×
    // 50000 gives 2500000000 and is refused, while 8000 × 5000 is exactly the limit and passes.
    return !size.isEmpty() && qint64(size.width()) * size.height() <= MaximumPicturePixels;
}

AbstractContact::AbstractContact() = default;

AbstractContact::~AbstractContact() = default;
