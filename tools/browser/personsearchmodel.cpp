#include "personsearchmodel.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

PersonSearchModel::PersonSearchModel(QObject *parent)
    : Orvel::PersonsSortFilterProxyModel(parent)
{
    setSortCaseSensitivity(Qt::CaseInsensitive);
    sort(0);
}

PersonSearchModel::~PersonSearchModel() = default;

QString PersonSearchModel::searchText() const
{
    return m_search.text();
}

void PersonSearchModel::setAvatarSize(const QSize &size)
{
    m_avatarSize = size;
}

void PersonSearchModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    // First, so that a changed person is made anew before it is filtered anew.
    m_prepared.follow(sourceModel);
    Orvel::PersonsSortFilterProxyModel::setSourceModel(sourceModel);
}

QVariant PersonSearchModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = Orvel::PersonsSortFilterProxyModel::data(index, role);
    if (role != Qt::DecorationRole) {
        return value;
    }
    // A view draws an image or pixmap at the size it has, an icon at most at its icon
    // size; photos come in any size, small ones too.
    QPixmap photo;
    if (value.userType() == QMetaType::QImage) {
        photo = QPixmap::fromImage(value.value<QImage>());
    } else if (value.userType() == QMetaType::QPixmap) {
        photo = value.value<QPixmap>();
    } else {
        return value;
    }
    return QIcon(photo.scaled(m_avatarSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PersonSearchModel::setSearchText(const QString &text)
{
    if (m_search.setText(text)) {
        // All rows at once, sorted anew by their prepared keys: filtering anew removes and
        // inserts each run of rows that changes, a pass over all rows per run.
        invalidate();
    }
}

bool PersonSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Persons are searched; their contacts come with them.
    return Orvel::PersonsSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent)
        && (sourceParent.isValid() || m_search.isEmpty() || m_search.finds(m_prepared.personOf(sourceModel()->index(sourceRow, 0, sourceParent))));
}
