// SPDX-License-Identifier: LGPL-2.1-or-later
#include "actionslogging.h"

// Defines the contact actions' logging category, with debug messages off by default.
Q_LOGGING_CATEGORY(LUMO_PEOPLE_ACTIONS, "lumo.people.actions", QtInfoMsg)
