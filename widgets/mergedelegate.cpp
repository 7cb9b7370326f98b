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
#include <QPainter>
#include <QScrollArea>
#include <QStyle>

using namespace Orvel;

namespace
{
const char s_translationDomain[] = "orvel5";
// Room between two avatars of a row.
const int s_avatarSpacing = 5;
const int s_maximumAvatars = 5;
// The separator stands this far left of the row's middle, clear of its top and bottom by s_separatorInset.
const int s_separatorOffset = 35;
const int s_separatorInset = 5;
const QString s_lineEnd = QStringLiteral("<p/>");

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
        return vi18ndc(s_translationDomain, "match confidence", "strong").toString();
    case Match::WeakConfidence:
        break;
    }
    return vi18ndc(s_translationDomain, "match confidence", "weak").toString();
}

// The line of one matched person, as rich text: its name, the reasons of the match and,
// when @p rated, the confidence. A name never brings markup of its own.
QString matchLine(const Match &match, bool rated)
{
    const QString name = match.secondIndex.data(Qt::DisplayRole).toString().toHtmlEscaped();
    const QString reasons = match.matchReasons().join(vi18ndc(s_translationDomain, "reasons join", ", ").toString()).toHtmlEscaped();
    if (!rated) {
        return vi18ndc(s_translationDomain, "name: merge reasons", "%1: %2").subs(name).subs(reasons).toString();
    }
    return vi18ndc(s_translationDomain, "name: merge reasons (confidence)", "%1: %2 (%3)")
        .subs(name)
        .subs(reasons)
        .subs(confidenceText(match.confidence()).toHtmlEscaped())
        .toString();
}

Match matchAt(const QModelIndex &group, int row)
{
    return group.model()->index(row, 0, group).data(MergeMatchRole).value<Match>();
}

// One paragraph per matched person.
QLabel *newLabel(const QModelIndex &group)
{
    QString text;
    for (int row = 0, rows = group.model()->rowCount(group); row < rows; ++row) {
        text += matchLine(matchAt(group, row), false) + s_lineEnd;
    }
    auto *const label = new QLabel(text);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignRight);
    return label;
}

// One row per matched person: its line and the choice that it is someone else, which
// goes straight to the match's item.
QWidget *newRatedLines(const QModelIndex &group, QAbstractItemModel *model)
{
    auto *const lines = new QWidget;
    auto *const layout = new QGridLayout(lines);
    const QString choice = vi18nd(s_translationDomain, "Not the same person").toString();
    for (int row = 0, rows = model->rowCount(group); row < rows; ++row) {
        const QPersistentModelIndex item(model->index(row, 0, group));
        auto *const line = new QLabel(matchLine(matchAt(group, row), true), lines);
        line->setTextFormat(Qt::RichText);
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
    return lines;
}

// The extender of a group in @p view: @p lines, scrolling once they are taller than the
// room the view has below the group's own row, so that row stays in sight however many
// persons the group matched.
QScrollArea *newPanel(QWidget *lines, const QAbstractItemView *view)
{
    auto *const panel = new QScrollArea;
    panel->setFrameStyle(s_extenderFrameStyle);
    panel->setWidgetResizable(true);
    panel->setWidget(lines);
    const int room = view->viewport()->height() - MergeDelegate::pictureSize().height();
    panel->setMaximumHeight(qMax(room, s_minimumPanelLines * panel->fontMetrics().lineSpacing()));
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
        QWidget *const lines = d->ratedMatches && view->model() == current.model() ? newRatedLines(current, view->model()) : newLabel(current);
        extendItem(newPanel(lines, view), current);
    }
}
