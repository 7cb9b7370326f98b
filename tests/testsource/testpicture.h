#ifndef TESTPICTURE_H
#define TESTPICTURE_H

#include "lumopeopletestsource_export.h"

#include <QByteArray>
#include <QSize>

/** Pictures that tests make without holding their pixels in memory. */
namespace TestPicture
{
/**
 * A complete black PNG of @p size, one bit per pixel: 20000 × 20000 pixels compress to
 * about 50 kB, and a decoder that believes the header allocates for every one of them.
 */
LUMOPEOPLETESTSOURCE_EXPORT QByteArray blackPng(const QSize &size);
}

#endif
