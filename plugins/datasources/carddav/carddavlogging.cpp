// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavlogging.h"

Q_LOGGING_CATEGORY(LUMO_PEOPLE_CARDDAV, "lumo.people.carddav", QtInfoMsg)
