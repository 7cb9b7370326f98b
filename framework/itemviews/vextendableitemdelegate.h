// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_VEXTENDABLEITEMDELEGATE_H
#define LUMO_VEXTENDABLEITEMDELEGATE_H

#include <LumoItemViews/lumoitemviews_export.h>

#include <QStyledItemDelegate>

#include <memory>

class QAbstractItemView;
class VExtendableItemDelegatePrivate;

/**
 * An item delegate that can open a widget, the extender, below an item.
 *
 * Items whose ShowExtensionIndicatorRole holds true are drawn with an indicator before
 * them: the extend pixmap while they are closed, the contract pixmap while they show an
 * extender. extendItem() places a widget below an item and makes the item's row that
 * much taller; contractItem() takes it away again. The delegate follows the model:
 * extenders of removed items go with them, and a reset removes them all.
 */
class LUMOITEMVIEWS_EXPORT VExtendableItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum ExtendableRole {
        ShowExtensionIndicatorRole = Qt::UserRole + 200, ///< true on items to draw with the indicator
    };
    Q_ENUM(ExtendableRole)

    /** A delegate for @p parent, which shows the extenders in its viewport. */
    explicit VExtendableItemDelegate(QAbstractItemView *parent);
    ~VExtendableItemDelegate() override;

    /**
     * Shows @p extender below the item at @p index and makes room for it: as much as its
     * size hint asks, within its minimum and maximum height. It replaces an
     * extender the item shows already. The delegate owns the extender from then on and
     * deletes it when the item is contracted or removed. An extender for an index that is
     * invalid or not of the view's model is deleted at once.
     */
    void extendItem(QWidget *extender, const QModelIndex &index);
    /** Removes the extender of the item at @p index, which returns to its own height. */
    void contractItem(const QModelIndex &index);
    /** Whether the item at @p index shows an extender. */
    bool isExtended(const QModelIndex &index) const;

    /** The indicator of items that can be extended. */
    QPixmap extendPixmap() const;
    void setExtendPixmap(const QPixmap &pixmap);
    /** The indicator of items that show an extender. */
    QPixmap contractPixmap() const;
    void setContractPixmap(const QPixmap &pixmap);

    /** Paints the item as a styled item, with its indicator and the room for its extender. */
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    /** The styled item's size, with room for the indicator and the extender. */
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    /** Handles clicks and keys on the item itself, its check box where paint() puts it. */
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    /** Places editors over the item itself, never over its indicator or extender. */
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<VExtendableItemDelegatePrivate> const d;
};

#endif
