#ifndef STOREDPERSONS_H
#define STOREDPERSONS_H

#include "personmanager.h"

/** Dissolves every person of the process-wide database; whether none is left. */
inline bool dissolveStoredPersons()
{
    PersonManager *const manager = PersonManager::instance();
    const QStringList persons = manager->allPersons().uniqueKeys();
    for (const QString &personUri : persons) {
        manager->unmergeContact(personUri);
    }
    return manager->allPersons().isEmpty();
}

#endif
