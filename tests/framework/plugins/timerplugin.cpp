// SPDX-License-Identifier: LGPL-2.1-or-later
// A well-formed plugin: offers TestTimer, a QTimer, through the factory macro.
#include <LumoCoreAddons/vpluginfactory.h>

#include <QTimer>

class TestTimer : public QTimer
{
    Q_OBJECT
public:
    TestTimer(QObject *parent, const QVariantList &args)
        : QTimer(parent)
    {
        setObjectName(args.value(0).toString());
    }
};

V_PLUGIN_CLASS_WITH_JSON(TestTimer, "timerplugin.json")

#include "timerplugin.moc"
