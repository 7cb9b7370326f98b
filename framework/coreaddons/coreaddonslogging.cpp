/*
 * Defines the logging category this library warns through, with debug output off by default.
 */
#include "coreaddonslogging.h"

Q_LOGGING_CATEGORY(LUMO_COREADDONS, "lumo.coreaddons", QtInfoMsg)
