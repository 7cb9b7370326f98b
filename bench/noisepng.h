// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef NOISEPNG_H
#define NOISEPNG_H

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

/**
 * A PNG of @p size pixels of seeded noise: noise compresses badly, as photos do, so a small
 * image makes a picture file of realistic size. The same size gives the same bytes.
 */
inline QByteArray noisePng(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525 + 1013904223;
            image.setPixel(x, y, seed);
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

#endif
