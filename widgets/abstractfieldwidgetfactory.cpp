// SPDX-License-Identifier: LGPL-2.1-or-later
#include "abstractfieldwidgetfactory.h"

using namespace Orvel;

namespace
{
// Gives field row factories their defaults, so a subclass need only supply a caption and a widget.
const int s_defaultFieldWeight = 100;
}

AbstractFieldWidgetFactory::AbstractFieldWidgetFactory(QObject *parent)
    : QObject(parent)
{
}

AbstractFieldWidgetFactory::~AbstractFieldWidgetFactory() = default;

int AbstractFieldWidgetFactory::fieldWeight() const
{
    return s_defaultFieldWeight;
}
