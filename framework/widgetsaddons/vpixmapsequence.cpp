// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vpixmapsequence.h"

#include "themediconfile.h"
#include "widgetsaddonslogging.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QVector>

#include <QtMath>

namespace
{
// Builds animation frames either by cutting up a theme image or by painting them. The sized
// constructor asks themedFrames() first, which finds the file through ThemedIconFile and passes
// the image to splitIntoFrames(); an empty result at any step leads to drawnFrames(). The frames
// are made once, during construction, and the accessors then only read the shared data.
const int s_drawnFrameCount = 8;

// Reads each pixel as a QRgb, so the frame must be in a 32-bit format such as the ARGB32 that
// splitIntoFrames() converts to. One pixel that is not fully transparent makes the frame count.
bool isBlank(const QImage &frame)
{
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                return false;
            }
        }
    }
    return true;
}

// The cells of the grid, row by row. Blank cells, as grids leave them after their last
// frame, are no frames: shown, they would make the animation blink.
QVector<QPixmap> splitIntoFrames(const QImage &image, int size)
{
    const QImage grid = image.convertToFormat(QImage::Format_ARGB32);
    QVector<QPixmap> frames;
    // Only whole cells are read: at size 22, an image of 176 × 90 pixels gives 8 columns and 4
    // rows, and its last 2 pixel rows are ignored.
    for (int y = 0; y + size <= grid.height(); y += size) {
        for (int x = 0; x + size <= grid.width(); x += size) {
            const QImage frame = grid.copy(x, y, size, size);
            if (!isBlank(frame)) {
                frames.append(QPixmap::fromImage(frame));
            }
        }
    }
    return frames;
}

// A ring of dots in the text colour, each frame moving the brightest dot one place on.
QVector<QPixmap> drawnFrames(int size)
{
    const QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
    // Ring and dot radius add up to 0.46 of the size, which keeps the dots inside the image unless
    // the 1 pixel minimum applies at very small sizes.
    const qreal ringRadius = size * 0.36;
    const qreal dotRadius = qMax(1.0, size * 0.1);
    QVector<QPixmap> frames;
    for (int frame = 0; frame < s_drawnFrameCount; ++frame) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.translate(size / 2.0, size / 2.0);
        for (int dot = 0; dot < s_drawnFrameCount; ++dot) {
            // The dot the frame stands on is opaque, the ones behind it fade out.
            const int behind = (frame - dot + s_drawnFrameCount) % s_drawnFrameCount;
            QColor dotColour = colour;
            // Opacity falls by 0.1 per place: in frame 0, dot 0 is opaque, dot 7 is one behind at
            // 0.9 and dot 1 is seven behind at 0.3.
            dotColour.setAlphaF(1.0 - behind * 0.8 / s_drawnFrameCount);
            painter.setBrush(dotColour);
            // Dot 0 sits at the top and the angle grows clockwise, since y points down.
            const qreal angle = 2 * M_PI * dot / s_drawnFrameCount;
            painter.drawEllipse(QPointF(ringRadius * qSin(angle), -ringRadius * qCos(angle)), dotRadius, dotRadius);
        }
        // Painting must end before the image is converted.
        painter.end();
        frames.append(QPixmap::fromImage(image));
    }
    return frames;
}

QVector<QPixmap> themedFrames(const QString &iconName, int size)
{
    const QString file = ThemedIconFile::find(iconName, size);
    if (file.isEmpty()) {
        qCDebug(LUMO_WIDGETSADDONS) << "The icon theme has no animation" << iconName << "at" << size << "pixels; drawing one";
        return QVector<QPixmap>();
    }
    const QImage image(file);
    if (image.isNull()) {
        qCWarning(LUMO_WIDGETSADDONS) << "Could not read the animation" << iconName << "from" << file;
        return QVector<QPixmap>();
    }
    const QVector<QPixmap> frames = splitIntoFrames(image, size);
    if (frames.isEmpty()) {
        qCWarning(LUMO_WIDGETSADDONS) << "The animation" << iconName << "in" << file << "has no frame of" << size << "pixels";
    }
    return frames;
}
}

class VPixmapSequencePrivate : public QSharedData
{
public:
    QVector<QPixmap> frames;
    QSize frameSize;
};

VPixmapSequence::VPixmapSequence()
    : d(new VPixmapSequencePrivate)
{
}

VPixmapSequence::VPixmapSequence(const QString &iconName, int size)
    : d(new VPixmapSequencePrivate)
{
    if (size < 1) {
        return;
    }
    d->frames = themedFrames(iconName, size);
    // Also reached when the file is unreadable or holds only blank cells.
    if (d->frames.isEmpty()) {
        d->frames = drawnFrames(size);
    }
    d->frameSize = QSize(size, size);
}

VPixmapSequence::VPixmapSequence(const VPixmapSequence &other) = default;
VPixmapSequence &VPixmapSequence::operator=(const VPixmapSequence &other) = default;
VPixmapSequence::~VPixmapSequence() = default;

bool VPixmapSequence::isValid() const
{
    return !d->frames.isEmpty();
}

int VPixmapSequence::frameCount() const
{
    return d->frames.size();
}

QSize VPixmapSequence::frameSize() const
{
    return d->frameSize;
}

QPixmap VPixmapSequence::frameAt(int index) const
{
    // QVector::value() returns a default pixmap for an index out of range, negative ones included.
    return d->frames.value(index);
}
