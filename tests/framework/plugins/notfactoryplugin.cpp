// SPDX-License-Identifier: LGPL-2.1-or-later
// Claims the factory interface, but its root object is a plain QObject.
#include <LumoCoreAddons/vpluginfactory.h>

class NotAFactory : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID V_PLUGIN_FACTORY_IID FILE "notfactoryplugin.json")
};

#include "notfactoryplugin.moc"
