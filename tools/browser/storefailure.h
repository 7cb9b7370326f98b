// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_STOREFAILURE_H
#define LUMOPEOPLE_BROWSER_STOREFAILURE_H

#include <LumoPeople/personmanager.h>

#include <QString>

/**
 * One sentence for the user saying why the person database @p manager could not be
 * used or refused its last change, @p failure being one of its own reasons.
 */
QString storeFailureText(const PersonManager *manager, PersonManager::Failure failure);

#endif
