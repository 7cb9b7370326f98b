// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personlistdelegate.h"

#include "personsearchmodel.h"

#include <QApplication>
#include <QPainter>

namespace
{
// Draws a row in two passes: the style paints an item stripped of its text and icon, then the
// painter lays the avatar and the lines of text over it. Painting and measuring both start from
// initStyleOption() on a copy of the option and both take the second line's font from
// detailFont(), so the height asked for fits what is drawn. The delegate stores nothing between
// calls; what a row shows comes from the option and the index.
constexpr int s_margin = 4;
// The second line is smaller than the name.
constexpr qreal s_detailScale = 0.9;

QFont detailFont(const QFont &nameFont)
{
    QFont font = nameFont;
    // A font of the style may be sized in pixels rather than points.
    if (nameFont.pointSizeF() > 0) {
        font.setPointSizeF(nameFont.pointSizeF() * s_detailScale);
    } else {
        // A font sized in pixels reports a point size of -1, hence the test above. A 20 pixel font
        // gives 18; qMax() keeps a tiny one at 1, as a pixel size of 0 is not valid.
        font.setPixelSize(qMax(1, qRound(nameFont.pixelSize() * s_detailScale)));
    }
    return font;
}
}

PersonListDelegate::PersonListDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

PersonListDelegate::~PersonListDelegate() = default;

void PersonListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *const widget = opt.widget;
    QStyle *const style = widget ? widget->style() : QApplication::style();
    const QIcon icon = opt.icon;
    const QString name = opt.text;
    // The style paints the background, selection and focus; the row's contents are ours.
    opt.text.clear();
    opt.icon = QIcon();
    opt.features.setFlag(QStyleOptionViewItem::HasDecoration, false);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect content = opt.rect.adjusted(s_margin, 0, -s_margin, 0);
    // Emptying the icon leaves decorationSize untouched, so the texts of all rows line up even
    // where a row has no icon.
    const QSize iconSize = opt.decorationSize;
    const QRect iconRect(QPoint(content.left(), content.top() + (content.height() - iconSize.height()) / 2), iconSize);
    icon.paint(painter, iconRect);

    const QRect textRect = content.adjusted(iconSize.width() + s_margin * 2, 0, 0, 0);
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (opt.state & QStyle::State_Active)                                 ? QPalette::Active
                                                                             : QPalette::Inactive;
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor nameColor = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor detailColor = nameColor;
    // Dimmer than the name, but readable on the selection too.
    detailColor.setAlphaF(0.7);

    const QString detail = index.data(PersonSearchModel::DetailLineRole).toString();
    const QFont smaller = detailFont(opt.font);
    const QFontMetrics nameMetrics(opt.font);
    const QFontMetrics detailMetrics(smaller);
    // Without a detail the name alone is centred. In a row 40 high with lines of 16 and 14, the
    // name starts 5 below the top, or 12 when it stands alone.
    const int linesHeight = nameMetrics.height() + (detail.isEmpty() ? 0 : detailMetrics.height());
    const int top = textRect.top() + (textRect.height() - linesHeight) / 2;

    painter->save();
    painter->setFont(opt.font);
    painter->setPen(nameColor);
    const QRect nameRect(textRect.left(), top, textRect.width(), nameMetrics.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, nameMetrics.elidedText(name, Qt::ElideRight, nameRect.width()));
    if (!detail.isEmpty()) {
        painter->setFont(smaller);
        painter->setPen(detailColor);
        // QRect::bottom() is top + height - 1, so the + 1 starts this line directly under the
        // name.
        const QRect detailRect(textRect.left(), nameRect.bottom() + 1, textRect.width(), detailMetrics.height());
        painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(detail, Qt::ElideRight, detailRect.width()));
    }
    painter->restore();
}

QSize PersonListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The second line is counted without asking the index whether it has one, which keeps the
    // heights equal.
    const int lines = QFontMetrics(opt.font).height() + QFontMetrics(detailFont(opt.font)).height();
    const int height = qMax(lines, opt.decorationSize.height()) + s_margin * 2;
    // The width is the view's: the texts are elided to it.
    return QSize(opt.decorationSize.width() + s_margin * 4, height);
}
