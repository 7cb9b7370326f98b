// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_WIDGETSLOGGING_H
#define ORVEL_WIDGETSLOGGING_H

#include <QLoggingCategory>

// The logging category of the widgets library; internal, not installed.
Q_DECLARE_LOGGING_CATEGORY(LUMO_PEOPLE_WIDGETS)

#endif
