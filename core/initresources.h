// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_INITRESOURCES_H
#define ORVEL_INITRESOURCES_H

namespace Orvel
{
/**
 * Registers the library's compiled-in resources (the placeholder avatar). They are
 * registered when the library loads; calling this again has no further effect.
 * Internal, not exported.
 */
void initResources();
}

#endif
