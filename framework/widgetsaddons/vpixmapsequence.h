// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_VPIXMAPSEQUENCE_H
#define LUMO_VPIXMAPSEQUENCE_H

#include <LumoWidgetsAddons/lumowidgetsaddons_export.h>

#include <QPixmap>
#include <QSharedDataPointer>
#include <QSize>

class VPixmapSequencePrivate;

/**
 * The frames of an animation, such as a busy indicator.
 *
 * Icon themes ship an animation as one image of square frames laid out in a grid, read
 * row by row. The sequence reads that image from the current icon theme and splits it
 * into its frames. Where the theme has no such image, the sequence draws frames of its
 * own, so that an animation made from a theme icon always has something to show.
 * Copies share their frames.
 */
class LUMOWIDGETSADDONS_EXPORT VPixmapSequence
{
public:
    /** A sequence without frames. */
    VPixmapSequence();
    /**
     * The frames of the theme icon @p iconName (such as "process-working") at @p size ×
     * @p size pixels; drawn frames of that size when the theme has no image of them. A
     * size below 1 gives no frames.
     */
    VPixmapSequence(const QString &iconName, int size);
    VPixmapSequence(const VPixmapSequence &other);
    VPixmapSequence &operator=(const VPixmapSequence &other);
    ~VPixmapSequence();

    /** Whether the sequence has any frame. */
    bool isValid() const;
    /** The number of frames. */
    int frameCount() const;
    /** The size of every frame; an empty size without frames. */
    QSize frameSize() const;
    /** Frame @p index, counted from 0; a null pixmap outside the frames. */
    QPixmap frameAt(int index) const;

private:
    QSharedDataPointer<VPixmapSequencePrivate> d;
};

#endif
