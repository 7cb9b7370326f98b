// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personavatar.h"

#include <QPainter>
#include <QPainterPath>

namespace
{
// Light enough for the white initials to stand out, dark enough to be seen on white.
constexpr int s_saturation = 150;
constexpr int s_value = 190;
constexpr int s_hues = 360;
const QString s_unknownInitial = QStringLiteral("?");
// The initials take this part of the circle's height.
constexpr qreal s_initialsHeight = 0.4;

/** The first letter or digit of @p word, a surrogate pair kept whole; empty when it has none. */
QString firstLetterOf(const QString &word)
{
    for (int i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c.isHighSurrogate() && i + 1 < word.size()) {
            const auto code = QChar::surrogateToUcs4(c, word.at(i + 1));
            if (QChar::isLetterOrNumber(code)) {
                return word.mid(i, 2);
            }
            ++i;
        } else if (c.isLetterOrNumber()) {
            return QString(c);
        }
    }
    return QString();
}

/** A hash of @p text that every run computes alike (FNV-1a), unlike qHash, whose seed may change. */
quint32 stableHash(const QString &text)
{
    quint32 hash = 2166136261u;
    for (const QChar c : text) {
        hash = (hash ^ c.unicode()) * 16777619u;
    }
    return hash;
}

/** A transparent square pixmap of @p side to paint an avatar on. */
QPixmap emptyAvatar(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPainterPath circleOf(int side)
{
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    return circle;
}
}

QString PersonAvatar::initialsOf(const QString &name)
{
    const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString initials;
    if (!words.isEmpty()) {
        initials = firstLetterOf(words.first());
        if (words.size() > 1) {
            initials += firstLetterOf(words.last());
        }
    }
    return initials.isEmpty() ? s_unknownInitial : initials.toUpper();
}

QColor PersonAvatar::colorOf(const QString &name)
{
    return QColor::fromHsv(int(stableHash(name) % s_hues), s_saturation, s_value);
}

QPixmap PersonAvatar::initials(const QString &name, int side)
{
    QPixmap pixmap = emptyAvatar(side);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(circleOf(side), colorOf(name));
    QFont font = painter.font();
    font.setPixelSize(qMax(1, qRound(side * s_initialsHeight)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, initialsOf(name));
    return pixmap;
}

QPixmap PersonAvatar::cropped(const QImage &photo, int side)
{
    QPixmap pixmap = emptyAvatar(side);
    if (photo.isNull()) {
        return pixmap;
    }
    const int square = qMin(photo.width(), photo.height());
    const QImage middle = photo.copy((photo.width() - square) / 2, (photo.height() - square) / 2, square, square);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(circleOf(side));
    painter.drawImage(QRect(0, 0, side, side), middle);
    return pixmap;
}
