// SPDX-License-Identifier: LGPL-2.1-or-later
#include "declarativelogging.h"

// Debug messages of this category stay off unless logging rules enable them.
Q_LOGGING_CATEGORY(LUMO_PEOPLE_DECLARATIVE, "lumo.people.declarative", QtInfoMsg)
