// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef FILEPERMISSIONS_H
#define FILEPERMISSIONS_H

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

/**
 * Without the capabilities that let root ignore file modes, so that a file without write
 * permission cannot be written; a process of another user has none of them anyway.
 */
inline bool dropFilePermissionOverrides()
{
    if (geteuid() != 0) {
        return true;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    for (__user_cap_data_struct &set : data) {
        set.effective = 0;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

#endif
