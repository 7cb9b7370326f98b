// SPDX-License-Identifier: LGPL-2.1-or-later
#include "widgetsaddonslogging.h"

// Defines this library's logging category; debug messages are off by default.
Q_LOGGING_CATEGORY(LUMO_WIDGETSADDONS, "lumo.widgetsaddons", QtInfoMsg)
