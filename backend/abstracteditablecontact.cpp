/*
 * Puts the constructor and virtual destructor out of line; neither does any work.
 */
#include "abstracteditablecontact.h"

using namespace Orvel;

AbstractEditableContact::AbstractEditableContact() = default;

AbstractEditableContact::~AbstractEditableContact() = default;
