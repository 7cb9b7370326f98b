/*
 * Defines the plugin's logging category, whose debug messages are off by default.
 */
#include "declarativelogging.h"

Q_LOGGING_CATEGORY(LUMO_PEOPLE_DECLARATIVE, "lumo.people.declarative", QtInfoMsg)
