// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mergedelegate.h"

#include "mergeroles.h"

#include <LumoI18n/vlocalizedstring.h>
#include <LumoPeople/match.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStringListModel>
#include <QStyle>

using namespace Orvel;

namespace
{
// Room between two avatars of a row.
const int s_avatarSpacing = 5;
const int s_maximumAvatars = 5;
// The separator stands this far left of the row's middle, clear of its top and bottom by s_separatorInset.
const int s_separatorOffset = 35;
const int s_separatorInset = 5;

struct ArrowIcons {
    QIcon contract;
    QIcon extend;
};

// The theme's arrows, read once for every delegate; the style's own where the theme has none.
const ArrowIcons &arrowIcons()
{
    static const ArrowIcons icons{
        QIcon::fromTheme(QStringLiteral("arrow-down"), QApplication::style()->standardIcon(QStyle::SP_ArrowDown)),
        QIcon::fromTheme(QStringLiteral("arrow-right"), QApplication::style()->standardIcon(QStyle::SP_ArrowRight)),
    };
    return icons;
}

const int s_extenderFrameStyle = QFrame::StyledPanel | QFrame::Sunken;
// A panel in a small view still shows this many lines of text.
const int s_minimumPanelLines = 3;

QString confidenceText(Match::Confidence confidence)
{
    // The context stays a literal in each call: the message extraction reads it from there.
    switch (confidence) {
    case Match::StrongConfidence:
        return vi18ndc(LUMO_TRANSLATION_DOMAIN, "match confidence", "strong").toString();
    case Match::WeakConfidence:
        break;
    }
    return vi18ndc(LUMO_TRANSLATION_DOMAIN, "match confidence", "weak").toString();
}

// The line of one matched person: its name, the reasons of the match and, when @p rated,
// the confidence. Shown as plain text, so a name never brings markup of its own.
QString matchLine(const Match &match, bool rated)
{
    const QString name = match.secondIndex.data(Qt::DisplayRole).toString();
    const QString reasons = match.matchReasons().join(vi18ndc(LUMO_TRANSLATION_DOMAIN, "reasons join", ", ").toString());
    if (!rated) {
        return vi18ndc(LUMO_TRANSLATION_DOMAIN, "name: merge reasons", "%1: %2").subs(name).subs(reasons).toString();
    }
    return vi18ndc(LUMO_TRANSLATION_DOMAIN, "name: merge reasons (confidence)", "%1: %2 (%3)")
        .subs(name)
        .subs(reasons)
        .subs(confidenceText(match.confidence()))
        .toString();
}

Match matchAt(const QModelIndex &group, int row)
{
    return group.model()->index(row, 0, group).data(MergeMatchRole).value<Match>();
}

// Makes @p panel, whose lines are @p linesHeight pixels tall, no taller than the room that
// @p view has below the group's own row, and a few lines at the least: the row stays in
// sight and the panel scrolls, however many persons the group matched.
void fitBelowRow(QAbstractScrollArea *panel, int linesHeight, const QAbstractItemView *view)
{
    const int room = qMax(view->viewport()->height() - MergeDelegate::pictureSize().height(),
                          s_minimumPanelLines * panel->fontMetrics().lineSpacing());
    panel->setFixedHeight(qMin(linesHeight + 2 * panel->frameWidth(), room));
}

// One line per matched person, each laid out only when the list shows it: a group of
// one name can hold hundreds of thousands of matches.
QListView *newLines(const QModelIndex &group, const QAbstractItemView *view)
{
    QStringList lines;
    const int rows = group.model()->rowCount(group);
    lines.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        lines.append(matchLine(matchAt(group, row), false));
    }
    auto *const list = new QListView;
    list->setModel(new QStringListModel(lines, list));
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFrameStyle(s_extenderFrameStyle);
    fitBelowRow(list, rows > 0 ? rows * list->sizeHintForRow(0) : 0, view);
    return list;
}

// One row per matched person: its line and the choice that it is someone else, which
// goes straight to the match's item.
QScrollArea *newRatedLines(const QModelIndex &group, QAbstractItemModel *model, const QAbstractItemView *view)
{
    auto *const lines = new QWidget;
    auto *const layout = new QGridLayout(lines);
    const QString choice = vi18nd(LUMO_TRANSLATION_DOMAIN, "Not the same person").toString();
    for (int row = 0, rows = model->rowCount(group); row < rows; ++row) {
        const QPersistentModelIndex item(model->index(row, 0, group));
        auto *const line = new QLabel(matchLine(matchAt(group, row), true), lines);
        line->setTextFormat(Qt::PlainText);
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *const distinct = new QCheckBox(choice, lines);
        distinct->setChecked(item.data(MergeDistinctRole).toBool());
        QObject::connect(distinct, &QCheckBox::toggled, lines, [model, item](bool checked) {
            if (item.isValid()) {
                model->setData(item, checked, MergeDistinctRole);
            }
        });
        layout->addWidget(line, row, 0);
        layout->addWidget(distinct, row, 1);
    }
    auto *const panel = new QScrollArea;
    panel->setFrameStyle(s_extenderFrameStyle);
    panel->setWidgetResizable(true);
    panel->setWidget(lines);
    fitBelowRow(panel, lines->sizeHint().height(), view);
    return panel;
}
}

const QSize MergeDelegate::s_decorationSize(35, 35);
const QSize MergeDelegate::s_arrowSize(15, 15);

class MergeDelegatePrivate
{
public:
    bool ratedMatches = false;
};

MergeDelegate::MergeDelegate(QAbstractItemView *parent)
    : VExtendableItemDelegate(parent)
    , d(new MergeDelegatePrivate)
{
    const ArrowIcons &icons = arrowIcons();
    setContractPixmap(icons.contract.pixmap(s_arrowSize, QIcon::Normal, QIcon::Off));
    setExtendPixmap(icons.extend.pixmap(s_arrowSize, QIcon::Normal, QIcon::Off));
}

MergeDelegate::~MergeDelegate() = default;

void MergeDelegate::setRatedMatches(bool rated)
{
    d->ratedMatches = rated;
}

bool MergeDelegate::ratedMatches() const
{
    return d->ratedMatches;
}

QSize MergeDelegate::pictureSize()
{
    return s_decorationSize;
}

void MergeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    VExtendableItemDelegate::paint(painter, option, index);

    const QRect &rect = option.rect;
    // From the middle of the row on, counted from its own left edge.
    const int firstAvatarLeft = rect.left() + rect.width() / 2;
    const int avatars = qMin(s_maximumAvatars, index.model()->rowCount(index));
    for (int i = 0; i < avatars; ++i) {
        const QIcon avatar = index.model()->index(i, 0, index).data(Qt::DecorationRole).value<QIcon>();
        QPixmap pixmap = avatar.pixmap(s_decorationSize, QIcon::Normal, QIcon::Off);
        // An icon never grows a small picture; every avatar takes the same room.
        if (!pixmap.isNull() && pixmap.width() < s_decorationSize.width() && pixmap.height() < s_decorationSize.height()) {
            pixmap = pixmap.scaled(s_decorationSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        painter->drawPixmap(firstAvatarLeft + i * (s_decorationSize.width() + s_avatarSpacing), rect.top(), pixmap);
    }

    painter->save();
    painter->setPen(option.palette.window().color());
    const int separatorX = rect.left() + rect.width() / 2 - s_separatorOffset;
    painter->drawLine(separatorX, rect.bottom() - s_separatorInset, separatorX, rect.top() + s_separatorInset);
    painter->restore();
}

void MergeDelegate::onClickContactParent(const QModelIndex &parent)
{
    if (isExtended(parent)) {
        contractItem(parent);
    } else {
        onSelectedContactsChanged(QItemSelection(parent, parent), QItemSelection());
    }
}

void MergeDelegate::onSelectedContactsChanged(const QItemSelection &now, const QItemSelection &old)
{
    const QModelIndexList previous = old.indexes();
    if (!previous.isEmpty() && isExtended(previous.constFirst())) {
        contractItem(previous.constFirst());
    }
    const QModelIndexList selected = now.indexes();
    if (!selected.isEmpty()) {
        const QModelIndex current = selected.constFirst();
        auto *const view = qobject_cast<QAbstractItemView *>(parent());
        if (!view) {
            return;
        }
        // Rated lines edit the items, so they need the view's model, which is not const.
        if (d->ratedMatches && view->model() == current.model()) {
            extendItem(newRatedLines(current, view->model(), view), current);
        } else {
            extendItem(newLines(current, view), current);
        }
        // The row and its panel fit into the view together; the view lays the grown row
        // out on its next pass, so it is brought into sight after that.
        QMetaObject::invokeMethod(
            view,
            [view, row = QPersistentModelIndex(current)] {
                if (row.isValid()) {
                    view->scrollTo(row);
                }
            },
            Qt::QueuedConnection);
    }
}
