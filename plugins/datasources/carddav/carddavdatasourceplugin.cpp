// SPDX-License-Identifier: LGPL-2.1-or-later
// The plugin entry point of the CardDAV data source.
#include "carddavdatasource.h"

#include <LumoCoreAddons/vpluginfactory.h>

V_PLUGIN_CLASS_WITH_JSON(CardDavDataSource, "carddavdatasource.json")

#include "carddavdatasourceplugin.moc"
