#include "personsearchmodel.h"

#include <QImage>
#include <QPixmap>

namespace
{
// Enough for the rows of a tall window, with room for scrolling back.
constexpr int s_keptAvatars = 500;
}

PersonSearchModel::PersonSearchModel(QObject *parent)
    : PersonSearchProxyModel(parent)
    , m_avatars(s_keptAvatars)
{
}

PersonSearchModel::~PersonSearchModel() = default;

void PersonSearchModel::setAvatarSize(const QSize &size)
{
    m_avatarSize = size;
    m_avatars.clear();
}

QVariant PersonSearchModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = PersonSearchProxyModel::data(index, role);
    if (role != Qt::DecorationRole) {
        return value;
    }
    // A view draws an image or pixmap at the size it has, an icon at most at its icon
    // size; photos come in any size, small ones too. Images and pixmaps number their
    // cache keys apart, so the type is part of the key.
    if (value.userType() != QMetaType::QImage && value.userType() != QMetaType::QPixmap) {
        return value;
    }
    const bool isImage = value.userType() == QMetaType::QImage;
    const AvatarKey key(value.userType(), isImage ? value.value<QImage>().cacheKey() : value.value<QPixmap>().cacheKey());
    if (const QIcon *const icon = m_avatars.object(key)) {
        return *icon;
    }
    const QPixmap photo = isImage ? QPixmap::fromImage(value.value<QImage>()) : value.value<QPixmap>();
    const QIcon icon(photo.scaled(m_avatarSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_avatars.insert(key, new QIcon(icon));
    return icon;
}

void PersonSearchModel::setSearchText(const QString &text)
{
    searchFor(text);
}
