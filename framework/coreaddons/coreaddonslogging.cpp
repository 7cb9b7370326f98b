// SPDX-License-Identifier: LGPL-2.1-or-later
#include "coreaddonslogging.h"

// Defines the library's logging category, with debug messages off by default.
Q_LOGGING_CATEGORY(LUMO_COREADDONS, "lumo.coreaddons", QtInfoMsg)
