// SPDX-License-Identifier: LGPL-2.1-or-later
#include "csvlogging.h"

// Defines the example source's logging category; by default it drops messages below warning.
Q_LOGGING_CATEGORY(LUMO_EXAMPLE_CSV, "lumo.people.examplecsv", QtWarningMsg)
