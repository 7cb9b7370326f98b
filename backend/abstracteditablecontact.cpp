// SPDX-License-Identifier: LGPL-2.1-or-later
#include "abstracteditablecontact.h"

using namespace Orvel;

// Adds only construction and destruction; storing values is left to subclasses.
AbstractEditableContact::AbstractEditableContact() = default;

AbstractEditableContact::~AbstractEditableContact() = default;
