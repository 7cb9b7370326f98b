// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_DECLARATIVELOGGING_H
#define ORVEL_DECLARATIVELOGGING_H

#include <QLoggingCategory>

// The logging category of the QML plugin.
Q_DECLARE_LOGGING_CATEGORY(LUMO_PEOPLE_DECLARATIVE)

#endif
