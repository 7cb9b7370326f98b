#include "csvlogging.h"

Q_LOGGING_CATEGORY(LUMO_EXAMPLE_CSV, "lumo.people.examplecsv", QtWarningMsg)
