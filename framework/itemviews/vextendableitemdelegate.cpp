// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vextendableitemdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace
{
// Space on either side of the indicator.
const int s_indicatorMargin = 3;

struct Extender {
    QPersistentModelIndex index;
    QPointer<QWidget> widget;
};
}

class VExtendableItemDelegatePrivate
{
public:
    VExtendableItemDelegatePrivate(VExtendableItemDelegate *delegate, QAbstractItemView *view)
        : delegate(delegate)
        , view(view)
        , viewport(view ? view->viewport() : nullptr)
    {
    }
    Q_DISABLE_COPY(VExtendableItemDelegatePrivate)

    // A persistent index hashes as the row it points to now, so extenders are kept in a
    // plain list, which stays right when rows move; few items are extended at a time.
    std::vector<Extender>::iterator find(const QModelIndex &index)
    {
        return std::find_if(extenders.begin(), extenders.end(), [&index](const Extender &extender) {
            return extender.index == index;
        });
    }

    std::vector<Extender>::const_iterator find(const QModelIndex &index) const
    {
        return const_cast<VExtendableItemDelegatePrivate *>(this)->find(index);
    }

    // As a layout sizes a widget: its size hint, within its minimum and maximum height.
    static int extenderHeight(const QWidget *widget)
    {
        return widget ? qMax(0, qBound(widget->minimumHeight(), widget->sizeHint().height(), widget->maximumHeight())) : 0;
    }

    int extenderHeight(const QModelIndex &index) const
    {
        const auto it = find(index);
        return it == extenders.end() ? 0 : extenderHeight(it->widget);
    }

    int indicatorWidth() const
    {
        const int pixmapWidth = qMax(extendPixmap.width(), contractPixmap.width());
        return pixmapWidth > 0 ? pixmapWidth + 2 * s_indicatorMargin : 0;
    }

    static bool showsIndicator(const QModelIndex &index)
    {
        return index.data(VExtendableItemDelegate::ShowExtensionIndicatorRole).toBool();
    }

    // The item's own area in @p rect: without its extender below and its indicator before it.
    QRect itemRect(QRect rect, const QModelIndex &index, Qt::LayoutDirection direction) const
    {
        rect.setBottom(rect.bottom() - extenderHeight(index));
        if (showsIndicator(index)) {
            if (direction == Qt::RightToLeft) {
                rect.setRight(rect.right() - indicatorWidth());
            } else {
                rect.setLeft(rect.left() + indicatorWidth());
            }
        }
        return rect;
    }

    static void deleteWidget(QWidget *widget)
    {
        if (widget) {
            widget->hide();
            // The extender may be where the call came from, a click in it for one.
            widget->deleteLater();
        }
    }

    void remove(std::vector<Extender>::iterator it, bool announce)
    {
        const QPersistentModelIndex index = it->index;
        deleteWidget(it->widget);
        extenders.erase(it);
        if (announce && index.isValid()) {
            Q_EMIT delegate->sizeHintChanged(index);
        }
    }

    void removeAll()
    {
        while (!extenders.empty()) {
            remove(extenders.end() - 1, true);
        }
    }

    // Extenders of items that left the model; their rows are gone, nothing to announce.
    void removeVanished()
    {
        for (auto it = extenders.begin(); it != extenders.end();) {
            if (it->index.isValid()) {
                ++it;
            } else {
                deleteWidget(it->widget);
                it = extenders.erase(it);
            }
        }
    }

    // An extender that someone else deleted: its item returns to its own height. The view
    // hears of it later, as the extender may be going with the view itself.
    void forgetDeletedExtender(const QObject *widget)
    {
        // A widget announces its end before its guards are cleared.
        for (auto it = extenders.begin(); it != extenders.end();) {
            if (it->widget && it->widget != widget) {
                ++it;
                continue;
            }
            const QPersistentModelIndex index = it->index;
            it = extenders.erase(it);
            QMetaObject::invokeMethod(
                delegate,
                [this, index] {
                    if (index.isValid()) {
                        Q_EMIT delegate->sizeHintChanged(index);
                    }
                },
                Qt::QueuedConnection);
        }
    }

    void followModel(const QAbstractItemModel *model)
    {
        if (model == followedModel) {
            return;
        }
        removeAll();
        for (const QMetaObject::Connection &connection : modelConnections) {
            QObject::disconnect(connection);
        }
        modelConnections.clear();
        followedModel = model;
        const auto vanished = [this] {
            removeVanished();
        };
        modelConnections = {
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, delegate, vanished),
            QObject::connect(model, &QAbstractItemModel::columnsRemoved, delegate, vanished),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, delegate, vanished),
            QObject::connect(model, &QAbstractItemModel::modelReset, delegate, vanished),
            QObject::connect(model, &QObject::destroyed, delegate, vanished),
        };
    }

    // Puts every extender below its item, as the view lays the items out now.
    void placeExtenders()
    {
        for (const Extender &extender : extenders) {
            if (!extender.widget) {
                continue;
            }
            const QRect itemArea = view->visualRect(extender.index);
            if (!itemArea.isValid()) {
                extender.widget->hide();
                continue;
            }
            const int height = extenderHeight(extender.widget);
            const QRect area(itemArea.left(), itemArea.bottom() - height + 1, itemArea.width(), height);
            if (extender.widget->geometry() != area) {
                extender.widget->setGeometry(area);
            }
            extender.widget->show();
        }
    }

    VExtendableItemDelegate *const delegate;
    const QPointer<QAbstractItemView> view;
    // Only compared with the objects whose events come in: the viewport still has events
    // to tell while the view is being destroyed, when the view must not be touched.
    const QObject *const viewport;
    std::vector<Extender> extenders;
    QPointer<const QAbstractItemModel> followedModel;
    QVector<QMetaObject::Connection> modelConnections;
    QPixmap extendPixmap;
    QPixmap contractPixmap;
};

VExtendableItemDelegate::VExtendableItemDelegate(QAbstractItemView *parent)
    : QStyledItemDelegate(parent)
    , d(new VExtendableItemDelegatePrivate(this, parent))
{
    if (parent) {
        // Items move whenever the view lays them out or scrolls; each paint of the
        // viewport shows where they are.
        parent->viewport()->installEventFilter(this);
    }
}

VExtendableItemDelegate::~VExtendableItemDelegate()
{
    for (const Extender &extender : d->extenders) {
        if (extender.widget) {
            disconnect(extender.widget, &QObject::destroyed, this, nullptr);
            delete extender.widget;
        }
    }
}

void VExtendableItemDelegate::extendItem(QWidget *extender, const QModelIndex &index)
{
    if (!extender) {
        return;
    }
    if (!d->view || !index.isValid() || index.model() != d->view->model()) {
        delete extender;
        return;
    }
    d->followModel(index.model());
    const auto existing = d->find(index);
    if (existing != d->extenders.end()) {
        d->remove(existing, false);
    }
    // Hidden until the view has made room for it.
    extender->setParent(d->view->viewport());
    d->extenders.push_back({QPersistentModelIndex(index), extender});
    connect(extender, &QObject::destroyed, this, [this](QObject *widget) {
        d->forgetDeletedExtender(widget);
    });
    Q_EMIT sizeHintChanged(index);
    d->view->viewport()->update();
}

void VExtendableItemDelegate::contractItem(const QModelIndex &index)
{
    const auto it = d->find(index);
    if (it != d->extenders.end()) {
        d->remove(it, true);
    }
}

bool VExtendableItemDelegate::isExtended(const QModelIndex &index) const
{
    return index.isValid() && d->find(index) != d->extenders.end();
}

QPixmap VExtendableItemDelegate::extendPixmap() const
{
    return d->extendPixmap;
}

void VExtendableItemDelegate::setExtendPixmap(const QPixmap &pixmap)
{
    d->extendPixmap = pixmap;
}

QPixmap VExtendableItemDelegate::contractPixmap() const
{
    return d->contractPixmap;
}

void VExtendableItemDelegate::setContractPixmap(const QPixmap &pixmap)
{
    d->contractPixmap = pixmap;
}

void VExtendableItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem itemOption(option);
    itemOption.rect = d->itemRect(option.rect, index, option.direction);
    if (d->showsIndicator(index)) {
        QStyleOptionViewItem indicatorOption(option);
        initStyleOption(&indicatorOption, index);
        indicatorOption.rect.setBottom(itemOption.rect.bottom());
        if (option.direction == Qt::RightToLeft) {
            indicatorOption.rect.setLeft(itemOption.rect.right() + 1);
        } else {
            indicatorOption.rect.setRight(itemOption.rect.left() - 1);
        }
        // The indicator sits on the item's background, selected or not.
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &indicatorOption, painter, option.widget);
        const QPixmap &indicator = isExtended(index) ? d->contractPixmap : d->extendPixmap;
        if (!indicator.isNull()) {
            QRect target(QPoint(), indicator.size() / indicator.devicePixelRatio());
            target.moveCenter(indicatorOption.rect.center());
            painter->drawPixmap(target, indicator);
        }
    }
    QStyledItemDelegate::paint(painter, itemOption, index);
}

QSize VExtendableItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (d->showsIndicator(index)) {
        size.rwidth() += d->indicatorWidth();
        size.setHeight(qMax(size.height(), qMax(d->extendPixmap.height(), d->contractPixmap.height())));
    }
    const auto it = d->find(index);
    if (it != d->extenders.end() && it->widget) {
        size.rheight() += d->extenderHeight(it->widget);
        size.setWidth(qMax(size.width(), it->widget->sizeHint().width()));
    }
    return size;
}

bool VExtendableItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Clicks find the check box where paint() drew it.
    QStyleOptionViewItem itemOption(option);
    itemOption.rect = d->itemRect(option.rect, index, option.direction);
    return QStyledItemDelegate::editorEvent(event, model, itemOption, index);
}

void VExtendableItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem itemOption(option);
    itemOption.rect = d->itemRect(option.rect, index, option.direction);
    QStyledItemDelegate::updateEditorGeometry(editor, itemOption, index);
}

bool VExtendableItemDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The base class filters the events of editors; the viewport is none.
    if (watched == d->viewport) {
        // A viewport paints only while its view lives.
        if (event->type() == QEvent::Paint && d->view) {
            d->placeExtenders();
        }
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
