#include "mergedelegate.h"

#include "mergeroles.h"

#include <LumoI18n/vlocalizedstring.h>
#include <LumoPeople/match.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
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

// One paragraph per matched person: its name and the reasons of the match. The texts are
// shown as rich text, so a name never brings markup of its own.
QString extenderText(const QModelIndex &group)
{
    const QString reasonsSeparator = vi18ndc(s_translationDomain, "reasons join", ", ").toString();
    const VLocalizedString line = vi18ndc(s_translationDomain, "name: merge reasons", "%1: %2");
    QString text;
    for (int row = 0, rows = group.model()->rowCount(group); row < rows; ++row) {
        const Match match = group.model()->index(row, 0, group).data(MergeMatchRole).value<Match>();
        const QString name = match.secondIndex.data(Qt::DisplayRole).toString();
        const QString reasons = match.matchReasons().join(reasonsSeparator);
        text += line.subs(name.toHtmlEscaped()).subs(reasons.toHtmlEscaped()).toString() + s_lineEnd;
    }
    return text;
}
}

const QSize MergeDelegate::s_decorationSize(35, 35);
const QSize MergeDelegate::s_arrowSize(15, 15);

MergeDelegate::MergeDelegate(QAbstractItemView *parent)
    : VExtendableItemDelegate(parent)
{
    const ArrowIcons &icons = arrowIcons();
    setContractPixmap(icons.contract.pixmap(s_arrowSize, QIcon::Normal, QIcon::Off));
    setExtendPixmap(icons.extend.pixmap(s_arrowSize, QIcon::Normal, QIcon::Off));
}

MergeDelegate::~MergeDelegate() = default;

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
        auto *const label = new QLabel(extenderText(current), qobject_cast<QWidget *>(parent()));
        label->setTextFormat(Qt::RichText);
        label->setAlignment(Qt::AlignRight);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        extendItem(label, current);
    }
}
