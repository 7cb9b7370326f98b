// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONSSORTFILTERPROXYMODEL_H
#define ORVEL_PERSONSSORTFILTERPROXYMODEL_H

#include <LumoPeople/lumopeople_export.h>

#include <QSortFilterProxyModel>
#include <QStringList>

#include <memory>

namespace Orvel
{
class PersonsSortFilterProxyModelPrivate;

/**
 * A sort/filter proxy for PersonsModel that shows only the rows whose contact has at
 * least one of the required properties.
 *
 * Person rows are judged by their person contact, contact rows by their own contact.
 * Sorting is QSortFilterProxyModel's, by display name unless configured otherwise; each
 * top-level row's sort value is prepared once, when the row arrives or changes, so that
 * sorting many persons does not ask the source model again for every comparison.
 */
class LUMOPEOPLE_EXPORT PersonsSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList requiredProperties READ requiredProperties WRITE setRequiredProperties)
public:
    explicit PersonsSortFilterProxyModel(QObject *parent = nullptr);
    ~PersonsSortFilterProxyModel() override;

    /** The property keys of which a shown row must have at least one; empty shows every row. */
    QStringList requiredProperties() const;
    /** Replaces the required keys and filters and sorts every row anew. */
    void setRequiredProperties(const QStringList &properties);

    void setSourceModel(QAbstractItemModel *sourceModel) override;

    Q_INVOKABLE void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    /** QSortFilterProxyModel's comparison, on the prepared values of top-level rows. */
    bool lessThan(const QModelIndex &sourceLeft, const QModelIndex &sourceRight) const override;

private:
    std::unique_ptr<PersonsSortFilterProxyModelPrivate> const d;
};

}

#endif
