// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef PAINTEDCHECKBOX_H
#define PAINTEDCHECKBOX_H

#include <QAbstractItemView>
#include <QImage>
#include <QPoint>
#include <QRect>

/**
 * The centre, in viewport coordinates, of the check box that @p view paints for the
 * checkable item at @p index, found where the view's pictures of the item checked and
 * unchecked differ, as a user finds it on the screen; a null point when they do not
 * differ. The item keeps its check state.
 */
inline QPoint paintedCheckBoxCentre(QAbstractItemView *view, const QModelIndex &index)
{
    QAbstractItemModel *const model = view->model();
    const QVariant state = index.data(Qt::CheckStateRole);
    const auto paintedAs = [&](Qt::CheckState checkState) {
        model->setData(index, checkState, Qt::CheckStateRole);
        return view->viewport()->grab().toImage();
    };
    const QImage unchecked = paintedAs(Qt::Unchecked);
    const QImage checked = paintedAs(Qt::Checked);
    model->setData(index, state, Qt::CheckStateRole);

    QRect changed;
    for (int y = 0; y < checked.height(); ++y) {
        for (int x = 0; x < checked.width(); ++x) {
            if (checked.pixel(x, y) != unchecked.pixel(x, y)) {
                changed |= QRect(x, y, 1, 1);
            }
        }
    }
    if (changed.isNull()) {
        return QPoint();
    }
    const qreal ratio = checked.devicePixelRatio();
    return QPoint(qRound(changed.center().x() / ratio), qRound(changed.center().y() / ratio));
}

#endif
