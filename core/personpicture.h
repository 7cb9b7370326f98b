#ifndef ORVEL_PERSONPICTURE_H
#define ORVEL_PERSONPICTURE_H

#include <LumoPeople/lumopeople_export.h>

#include <QPixmap>
#include <QUrl>

namespace Orvel
{
/** Loading of person pictures shared by the persons model and the person data; internal. */
namespace PersonPicture
{
/** The placeholder avatar shown for persons without a usable picture. */
QPixmap placeholder();

/**
 * The image in the local file that @p url names; a null pixmap when the URL is not a
 * local file URL or the file is no readable image. Only regular files are read, so a
 * FIFO or a device never blocks the caller. Exported for the QML plugin's avatars.
 */
LUMOPEOPLE_EXPORT QPixmap fromLocalFile(const QUrl &url);
}
}

#endif
