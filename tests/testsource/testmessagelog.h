// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTMESSAGELOG_H
#define TESTMESSAGELOG_H

#include "lumopeopletestsource_export.h"

#include <QStringList>

/**
 * Records the warnings and debug messages of one logging category while it lives, from
 * any thread, and passes every message on to the handler that was installed before.
 * Debug messages reach it only where the category's debug output is enabled.
 */
class LUMOPEOPLETESTSOURCE_EXPORT TestMessageLog
{
public:
    explicit TestMessageLog(const char *category = "lumo.people.core");
    ~TestMessageLog();

    /** The texts of the warnings recorded so far. */
    QStringList warnings() const;
    /** The texts of the debug messages recorded so far. */
    QStringList debugMessages() const;

private:
    Q_DISABLE_COPY(TestMessageLog)
};

#endif
