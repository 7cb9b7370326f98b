// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ACTIONSLOGGING_H
#define ACTIONSLOGGING_H

#include <QLoggingCategory>

// The logging category of the contact actions plugin.
Q_DECLARE_LOGGING_CATEGORY(LUMO_PEOPLE_ACTIONS)

#endif
