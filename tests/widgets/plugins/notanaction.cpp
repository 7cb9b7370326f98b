// SPDX-License-Identifier: LGPL-2.1-or-later
// A plugin in the actions directory whose object is no person action.
#include <LumoCoreAddons/vpluginfactory.h>

#include <QObject>

class NotAnAction : public QObject
{
    Q_OBJECT
public:
    NotAnAction(QObject *parent, const QVariantList &)
        : QObject(parent)
    {
    }
};

V_PLUGIN_CLASS_WITH_JSON(NotAnAction, "notanaction.json")

#include "notanaction.moc"
