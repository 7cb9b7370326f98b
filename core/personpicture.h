// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONPICTURE_H
#define ORVEL_PERSONPICTURE_H

#include <LumoPeople/lumopeople_export.h>
#include <LumoPeopleBackend/abstractcontact.h>

#include <QImage>
#include <QPixmap>
#include <QSize>

namespace Orvel
{
/**
 * Bounded, cached decoding of the pictures of contacts, shared by the persons model, the
 * person data and the QML avatars; internal, exported for the library's other layers.
 *
 * A picture is never decoded beyond what it is shown at: one whose header gives more than
 * AbstractContact::MaximumPicturePixels is refused with a warning, a picture file before it
 * is decoded, and a large one is decoded scaled to the size asked for.
 */
namespace PersonPicture
{
/**
 * The longest side of a picture asked for without a size: larger pictures come scaled to
 * fit a square of this side, their proportions kept; smaller ones come as they are.
 */
constexpr int DefaultSide = 512;

/** The placeholder avatar shown for persons without a usable picture. */
QPixmap placeholder();

/** Where a picture came from: the persons model hands out images as QImage, files as QPixmap. */
enum class Origin {
    Image, ///< an image value (a QImage, or a QPixmap)
    File,  ///< the local file that a URL value names
};

/**
 * The picture of @p contact (its AbstractContact::PictureProperty) scaled to exactly
 * @p size, or within DefaultSide when @p size is empty; a null image when the contact has
 * none, or none that can be read or may be decoded (see above), or when @p size itself has
 * more than AbstractContact::MaximumPicturePixels. A picture value is an image, or a local
 * file URL (also as text); only regular files are read, so a FIFO or a device never blocks
 * the caller. @p origin, when given, is set for a picture that is not null.
 *
 * Each result, null ones too, is kept per contact object and size in a cache of at most
 * 64 MB, so asking again costs neither the contact nor the file. A cache entry holds its
 * contact until it is evicted or forget() drops it. May be called from any thread.
 */
LUMOPEOPLE_EXPORT QImage ofContact(const AbstractContact::Ptr &contact, const QSize &size = QSize(), Origin *origin = nullptr);

/**
 * Drops the cached pictures of @p contact, whose picture may have changed or which is no
 * longer shown. Meta-contacts call it for their members' changes and removals, so the
 * persons model and the person data show a changed picture.
 */
void forget(const AbstractContact *contact);
}
}

#endif
