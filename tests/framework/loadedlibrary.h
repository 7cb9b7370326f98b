// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LOADEDLIBRARY_H
#define LOADEDLIBRARY_H

#include <QFile>
#include <QString>

#include <dlfcn.h>

/** Whether the dynamic linker has the library @p fileName loaded; asking does not load it. */
inline bool isLoadedLibrary(const QString &fileName)
{
    // dlopen() takes an empty name for the program itself.
    if (fileName.isEmpty()) {
        return false;
    }
    void *handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle;
}

#endif
