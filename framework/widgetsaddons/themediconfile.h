// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_THEMEDICONFILE_H
#define LUMO_THEMEDICONFILE_H

#include <QString>

/** Finding the image file of a theme icon; internal. */
namespace ThemedIconFile
{
/**
 * The raster image file of the icon @p iconName at exactly @p size pixels in the current
 * icon theme, its inherited themes or the fallback theme "hicolor", searched as icon
 * themes are (QIcon::themeName(), QIcon::themeSearchPaths()); empty when there is none.
 *
 * QIcon itself only hands out the image scaled to the size asked for, which turns an
 * image of many frames into one small picture; animations need the file as it is.
 */
QString find(const QString &iconName, int size);
}

#endif
