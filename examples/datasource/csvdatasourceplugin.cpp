// SPDX-License-Identifier: LGPL-2.1-or-later
// The plugin entry point: the factory that PersonPluginManager finds in "orvel/datasource".
#include "csvdatasource.h"

#include <LumoCoreAddons/vpluginfactory.h>

V_PLUGIN_CLASS_WITH_JSON(CsvDataSource, "csvdatasource.json")

#include "csvdatasourceplugin.moc"
