// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVLOGGING_H
#define CARDDAVLOGGING_H

#include <QLoggingCategory>

// The logging category of the CardDAV data source.
Q_DECLARE_LOGGING_CATEGORY(LUMO_PEOPLE_CARDDAV)

#endif
