// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESTOBJECTCOUNTER_H
#define TESTOBJECTCOUNTER_H

#include "lumopeopletestsource_export.h"

/**
 * Counts the QObjects of the process that are alive, through Qt's object hooks, from
 * the first construction of a counter on. Tests compare counts before and after many
 * uses of a class to show that nothing is left behind.
 */
class LUMOPEOPLETESTSOURCE_EXPORT TestObjectCounter
{
public:
    TestObjectCounter();

    /** QObjects created minus QObjects destroyed since the first counter was made. */
    long long liveObjects() const;
};

#endif
