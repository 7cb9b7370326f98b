// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDLOGGING_H
#define VCARDLOGGING_H

#include <QLoggingCategory>

// The logging category of the vCard data source, which the vCard library writes to too.
Q_DECLARE_LOGGING_CATEGORY(LUMO_PEOPLE_VCARD)

#endif
