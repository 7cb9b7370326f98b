// SPDX-License-Identifier: LGPL-2.1-or-later
// A faulty factory: whatever it is asked for, it makes a plain QObject. Without metadata.
#include <LumoCoreAddons/vpluginfactory.h>

class MismatchFactory : public VPluginFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID V_PLUGIN_FACTORY_IID)
protected:
    QObject *create(const char *iface, QWidget *parentWidget, QObject *parent, const QVariantList &args) override
    {
        Q_UNUSED(iface)
        Q_UNUSED(parentWidget)
        Q_UNUSED(args)
        return new QObject(parent);
    }
};

#include "mismatchplugin.moc"
