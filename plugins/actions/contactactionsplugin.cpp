// SPDX-License-Identifier: LGPL-2.1-or-later
// The plugin entry point of the contact actions.
#include "contactactions.h"

#include <LumoCoreAddons/vpluginfactory.h>

V_PLUGIN_CLASS_WITH_JSON(ContactActions, "contactactions.json")

#include "contactactionsplugin.moc"
