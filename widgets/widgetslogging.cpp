// SPDX-License-Identifier: LGPL-2.1-or-later
#include "widgetslogging.h"

// Defines the library's logging category so that debug messages stay off unless logging rules
// enable them.
Q_LOGGING_CATEGORY(LUMO_PEOPLE_WIDGETS, "lumo.people.widgets", QtInfoMsg)
