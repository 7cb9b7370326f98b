// SPDX-License-Identifier: LGPL-2.1-or-later
// A plugin of another interface: its object is no data source.
#include <LumoCoreAddons/vpluginfactory.h>

#include <QObject>

class OtherInterfaceObject : public QObject
{
    Q_OBJECT
public:
    OtherInterfaceObject(QObject *parent, const QVariantList &)
        : QObject(parent)
    {
    }
};

V_PLUGIN_CLASS_WITH_JSON(OtherInterfaceObject, "otherinterfaceplugin.json")

#include "otherinterfaceplugin.moc"
