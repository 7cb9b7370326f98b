// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_COREADDONSLOGGING_H
#define LUMO_COREADDONSLOGGING_H

#include <QLoggingCategory>

// Declares the category that jobs and plugin loading log to.
Q_DECLARE_LOGGING_CATEGORY(LUMO_COREADDONS)

#endif
