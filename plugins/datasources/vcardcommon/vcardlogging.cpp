// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardlogging.h"

// Defines the vCard code's logging category, with debug messages off unless logging rules enable
// them.
Q_LOGGING_CATEGORY(LUMO_PEOPLE_VCARD, "lumo.people.vcard", QtInfoMsg)
