// SPDX-License-Identifier: LGPL-2.1-or-later
// An ordinary shared library without plugin metadata.
extern "C" __attribute__((visibility("default"))) int vtestPlainLibraryAnswer()
{
    return 42;
}
