/*
 * Defines the logging category; debug messages are off by default.
 */
#include "carddavlogging.h"

Q_LOGGING_CATEGORY(LUMO_PEOPLE_CARDDAV, "lumo.people.carddav", QtInfoMsg)
