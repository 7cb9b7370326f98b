#include "vcardlogging.h"

Q_LOGGING_CATEGORY(LUMO_PEOPLE_VCARD, "lumo.people.vcard", QtInfoMsg)
