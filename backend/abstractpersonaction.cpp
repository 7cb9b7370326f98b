// SPDX-License-Identifier: LGPL-2.1-or-later
#include "abstractpersonaction.h"

using namespace Orvel;

// Hands the parent to QObject, which deletes this object with it.
AbstractPersonAction::AbstractPersonAction(QObject *parent)
    : QObject(parent)
{
}

AbstractPersonAction::~AbstractPersonAction() = default;
