// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONURI_H
#define ORVEL_PERSONURI_H

#include "global.h"

#include <QString>

// isPersonUri() is declared in global.h.
namespace Orvel
{

/**
 * The number of a person URI, or 0 when @p personUri is not one in canonical form.
 * Only the canonical form is accepted: "orvel://007" would otherwise reach the rows
 * of person 7 under a URI that no query ever returns.
 */
qlonglong personNumber(const QString &personUri);

/** The URI of person @p number. */
QString personUriForNumber(qlonglong number);

/** The URI of the person whose number is written in decimal as @p number. */
QString personUriForNumber(const QString &number);
}

#endif
