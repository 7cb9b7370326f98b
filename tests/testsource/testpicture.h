// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTPICTURE_H
#define TESTPICTURE_H

#include "lumopeopletestsource_export.h"

#include <QByteArray>
#include <QSize>

/** Pictures that tests make without holding their pixels in memory. */
namespace TestPicture
{
/** The pixels of a PNG, as its header gives them. */
enum class Pixels {
    OneBit, ///< grey, one bit per pixel: 20000 × 20000 pixels compress to about 50 kB
    Rgba,   ///< red, green, blue and alpha, a byte each: 20000 × 20000 compress to about 1.6 MB
};

/**
 * A complete black PNG of @p size, compressed row by row: a decoder that believes its
 * header allocates for every pixel.
 */
LUMOPEOPLETESTSOURCE_EXPORT QByteArray blackPng(const QSize &size, Pixels pixels = Pixels::OneBit);
}

#endif
