// SPDX-License-Identifier: LGPL-2.1-or-later
// The plugin entry point of the vCard data source.
#include "vcarddatasource.h"

#include <LumoCoreAddons/vpluginfactory.h>

V_PLUGIN_CLASS_WITH_JSON(VCardDataSource, "vcarddatasource.json")

#include "vcarddatasourceplugin.moc"
