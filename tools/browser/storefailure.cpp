// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storefailure.h"

#include <QCoreApplication>

namespace
{
// Turns a failure reported by the person manager into one translated sentence for the user, filled
// with the URIs the manager remembers for it. A free function has no class context for
// translation, so the helper looks each text up under the fixed context StoreFailure.
QString tr(const char *text)
{
    return QCoreApplication::translate("StoreFailure", text);
}
}

QString storeFailureText(const PersonManager *manager, PersonManager::Failure failure)
{
    using Failure = PersonManager::Failure;
    // The manager is only read for the failures whose sentence names a URI. None, or a value
    // without a case, gets the general sentence at the end.
    switch (failure) {
    case Failure::None:
        break;
    case Failure::NotAPerson:
        return tr("There is no person \"%1\".").arg(manager->lastFailureUri());
    case Failure::ContactInPerson:
        // One arg() call fills both places, so a "%2" inside the contact's URI is not taken for a
        // place.
        return tr("The contact \"%1\" already belongs to the person \"%2\".").arg(manager->lastFailureContact(), manager->lastFailureUri());
    case Failure::TooFewIds:
        return tr("Select at least two different persons to merge.");
    case Failure::NotAContactPair:
        return tr("\"%1\" cannot be declared a different person: it is a person, or named twice.").arg(manager->lastFailureUri());
    case Failure::Busy:
        return tr("The person database is busy: another program holds it.");
    case Failure::ReadOnly:
        return tr("The person database is read-only.");
    case Failure::NotAPersonDatabase:
        return tr("The file is not a person database.");
    case Failure::Unusable:
        return tr("The person database cannot be used: it is no database, it is damaged or its folder is missing.");
    case Failure::DiskFull:
        return tr("The person database cannot be used: the disk is full.");
    }
    return tr("The person database failed.");
}
