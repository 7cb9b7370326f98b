// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personsearchmodel.h"

#include "personavatar.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QImage>
#include <QPixmap>

using Orvel::AbstractContact;
using Orvel::PersonsModel;

namespace
{
// Enough for the rows of a tall window, with room for scrolling back.
constexpr int s_keptAvatars = 500;

/** The contact a person's row shows. */
AbstractContact::Ptr contactOf(const QModelIndex &index)
{
    return index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
}
}

PersonSearchModel::PersonSearchModel(QObject *parent)
    : PersonSearchProxyModel(parent)
    , m_avatars(s_keptAvatars)
    , m_initials(s_keptAvatars)
{
}

PersonSearchModel::~PersonSearchModel() = default;

void PersonSearchModel::setAvatarSize(const QSize &size)
{
    m_avatarSize = size;
    m_avatars.clear();
    m_initials.clear();
}

QVariant PersonSearchModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::DecorationRole:
        return avatar(index);
    case DetailLineRole:
        return detailLine(index);
    default:
        return PersonSearchProxyModel::data(index, role);
    }
}

QIcon PersonSearchModel::avatar(const QModelIndex &index) const
{
    const int side = qMin(m_avatarSize.width(), m_avatarSize.height());
    const AbstractContact::Ptr contact = contactOf(index);
    if (!contact || !contact->customProperty(AbstractContact::PictureProperty).isValid()) {
        const QString name = index.data(PersonsModel::FormattedNameRole).toString();
        if (const QIcon *const icon = m_initials.object(name)) {
            return *icon;
        }
        const QIcon icon(PersonAvatar::initials(name, side));
        m_initials.insert(name, new QIcon(icon));
        return icon;
    }
    // Photos come in any size, small ones too; a picture that cannot be read comes as the
    // placeholder, which is cropped alike. Images and pixmaps number their cache keys
    // apart, so the type is part of the key.
    const QVariant value = PersonSearchProxyModel::data(index, Qt::DecorationRole);
    const bool isImage = value.userType() == QMetaType::QImage;
    if (!isImage && value.userType() != QMetaType::QPixmap) {
        return QIcon();
    }
    const AvatarKey key(value.userType(), isImage ? value.value<QImage>().cacheKey() : value.value<QPixmap>().cacheKey());
    if (const QIcon *const icon = m_avatars.object(key)) {
        return *icon;
    }
    const QImage photo = isImage ? value.value<QImage>() : value.value<QPixmap>().toImage();
    const QIcon icon(PersonAvatar::cropped(photo, side));
    m_avatars.insert(key, new QIcon(icon));
    return icon;
}

QString PersonSearchModel::detailLine(const QModelIndex &index) const
{
    const AbstractContact::Ptr contact = contactOf(index);
    if (!contact) {
        return QString();
    }
    const QString organization = contact->customProperty(AbstractContact::OrganizationProperty).toString();
    return organization.isEmpty() ? contact->customProperty(AbstractContact::EmailProperty).toString() : organization;
}

void PersonSearchModel::setSearchText(const QString &text)
{
    searchFor(text);
}
