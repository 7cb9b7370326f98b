/*
 * Passes the parent to QObject, which then owns this object.
 */
#include "abstractpersonaction.h"

using namespace Orvel;

AbstractPersonAction::AbstractPersonAction(QObject *parent)
    : QObject(parent)
{
}

AbstractPersonAction::~AbstractPersonAction() = default;
