/*
 * Defines the library's logging category, which drops debug messages by default.
 */
#include "corelogging.h"

Q_LOGGING_CATEGORY(LUMO_PEOPLE_CORE, "lumo.people.core", QtInfoMsg)
