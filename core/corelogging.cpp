// SPDX-License-Identifier: LGPL-2.1-or-later
#include "corelogging.h"

// Defines the library's logging category, with debug messages off unless logging rules enable
// them.
Q_LOGGING_CATEGORY(LUMO_PEOPLE_CORE, "lumo.people.core", QtInfoMsg)
