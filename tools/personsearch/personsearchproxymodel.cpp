// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personsearchproxymodel.h"

PersonSearchProxyModel::PersonSearchProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

PersonSearchProxyModel::~PersonSearchProxyModel() = default;

QString PersonSearchProxyModel::searchedText() const
{
    return m_search.text();
}

void PersonSearchProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    // First, so that a changed person is made anew before it is filtered anew.
    m_prepared.follow(sourceModel);
    QSortFilterProxyModel::setSourceModel(sourceModel);
}

void PersonSearchProxyModel::searchFor(const QString &text)
{
    if (m_search.setText(text)) {
        // All rows at once: filtering anew row by row costs a pass over the rows per change.
        invalidate();
    }
}

bool PersonSearchProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Persons are searched; the contacts of a person shown are shown with it.
    return sourceParent.isValid() || m_search.isEmpty() || m_search.finds(m_prepared.personOf(sourceModel()->index(sourceRow, 0, sourceParent)));
}
