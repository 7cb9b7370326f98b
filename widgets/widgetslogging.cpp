/*
 * Defines the category with debug messages off by default, since it starts at info level.
 */
#include "widgetslogging.h"

Q_LOGGING_CATEGORY(LUMO_PEOPLE_WIDGETS, "lumo.people.widgets", QtInfoMsg)
