// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_PERSONLISTDELEGATE_H
#define LUMOPEOPLE_BROWSER_PERSONLISTDELEGATE_H

#include <QStyledItemDelegate>

/**
 * A row of the person list: the avatar, and beside it the name over a second, dimmer line
 * (PersonSearchModel::DetailLineRole) that tells persons of one name apart. Both lines are
 * elided to the row's width.
 *
 * Every row has the same height, two lines or the avatar, whichever is taller, so that
 * the list can lay out a hundred thousand rows from the first one.
 */
class PersonListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PersonListDelegate(QObject *parent = nullptr);
    ~PersonListDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#endif
