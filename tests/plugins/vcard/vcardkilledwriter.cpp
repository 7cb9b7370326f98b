// SPDX-License-Identifier: LGPL-2.1-or-later
// Starts writing the vCard file named by its argument and is killed midway by the system:
// a file size limit below the card's size ends it with SIGXFSZ inside the write, leaving
// the hidden file of the write behind. Exits with 1 should it not be killed.
#include "vcardfilewriter.h"

#include <QString>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        return 2;
    }
    const rlimit noCoreDump{0, 0};
    const rlimit smallFiles{1024, 1024};
    if (::setrlimit(RLIMIT_CORE, &noCoreDump) != 0 || ::setrlimit(RLIMIT_FSIZE, &smallFiles) != 0) {
        return 2;
    }
    VCardSnapshot::Signature written;
    VCardFileWriter::create(QString::fromLocal8Bit(argv[1]), QByteArray(64 * 1024, 'x'), &written);
    return 1;
}
