// SPDX-License-Identifier: LGPL-2.1-or-later
#include "initresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function in the enclosing namespace,
// so it must be expanded outside Orvel.
static void initLumoPeopleResources()
{
    Q_INIT_RESOURCE(lumopeople);
}

void Orvel::initResources()
{
    initLumoPeopleResources();
}
