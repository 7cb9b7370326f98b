// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_CORELOGGING_H
#define ORVEL_CORELOGGING_H

#include <QLoggingCategory>

// The logging category of the people library; internal, not installed.
Q_DECLARE_LOGGING_CATEGORY(LUMO_PEOPLE_CORE)

#endif
