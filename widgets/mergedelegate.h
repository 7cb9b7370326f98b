// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_MERGEDELEGATE_H
#define ORVEL_MERGEDELEGATE_H

#include <LumoPeopleWidgets/lumopeoplewidgets_export.h>

#include <LumoItemViews/vextendableitemdelegate.h>

#include <QItemSelection>
#include <QSize>

#include <memory>

class QAbstractItemView;
class MergeDelegatePrivate;

/**
 * Paints the groups of duplicates in the merge dialog.
 *
 * Each top-level row is a group; its child rows carry the matches of the group. A row
 * is painted as a styled item with the avatars of up to five matched persons from its
 * middle on. Selecting or double-clicking a row opens an extender below it that names
 * every matched person with the reasons of the match; it scrolls where the lines would
 * not fit into the view below the row.
 */
class LUMOPEOPLEWIDGETS_EXPORT MergeDelegate : public VExtendableItemDelegate
{
    Q_OBJECT
public:
    /** A delegate for @p parent, showing the extend and contract arrows of the icon theme. */
    explicit MergeDelegate(QAbstractItemView *parent);
    ~MergeDelegate() override;

    /**
     * Whether the extender also tells each match's confidence and offers, beside each
     * matched person, a "Not the same person" check box that sets the match item's
     * MergeDistinctRole; off at first, for matches that carry no confidence.
     */
    void setRatedMatches(bool rated);
    bool ratedMatches() const;

    /** The size of the avatars in a row, and of the rows themselves: s_decorationSize. */
    static QSize pictureSize();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /** The size of the avatars: 35 × 35. */
    static const QSize s_decorationSize;
    /** The size of the extend and contract arrows: 15 × 15. */
    static const QSize s_arrowSize;

public Q_SLOTS:
    /** Closes the extender of @p parent when it is open, and opens it otherwise. */
    void onClickContactParent(const QModelIndex &parent);
    /** Closes the extender of the first row of @p old and opens one for the first row of @p now. */
    void onSelectedContactsChanged(const QItemSelection &now, const QItemSelection &old);

private:
    std::unique_ptr<MergeDelegatePrivate> const d;
};

#endif
