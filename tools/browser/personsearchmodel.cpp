#include "personsearchmodel.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

PersonSearchModel::PersonSearchModel(QObject *parent)
    : PersonSearchProxyModel(parent)
{
}

PersonSearchModel::~PersonSearchModel() = default;

QString PersonSearchModel::searchText() const
{
    return searchedText();
}

void PersonSearchModel::setAvatarSize(const QSize &size)
{
    m_avatarSize = size;
}

QVariant PersonSearchModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = PersonSearchProxyModel::data(index, role);
    if (role != Qt::DecorationRole) {
        return value;
    }
    // A view draws an image or pixmap at the size it has, an icon at most at its icon
    // size; photos come in any size, small ones too.
    QPixmap photo;
    if (value.type() == QVariant::Image) {
        photo = QPixmap::fromImage(value.value<QImage>());
    } else if (value.type() == QVariant::Pixmap) {
        photo = value.value<QPixmap>();
    } else {
        return value;
    }
    return QIcon(photo.scaled(m_avatarSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PersonSearchModel::setSearchText(const QString &text)
{
    searchFor(text);
}
