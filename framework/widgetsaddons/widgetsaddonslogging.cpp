/*
 * Defines the lumo.widgetsaddons logging category, whose debug messages are off by default.
 */
#include "widgetsaddonslogging.h"

Q_LOGGING_CATEGORY(LUMO_WIDGETSADDONS, "lumo.widgetsaddons", QtInfoMsg)
