// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CSVLOGGING_H
#define CSVLOGGING_H

#include <QLoggingCategory>

// The logging category of the example CSV data source.
Q_DECLARE_LOGGING_CATEGORY(LUMO_EXAMPLE_CSV)

#endif
