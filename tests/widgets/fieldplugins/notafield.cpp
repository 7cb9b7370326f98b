// SPDX-License-Identifier: LGPL-2.1-or-later
// A plugin in the field widgets directory whose object is no field widget factory.
#include <LumoCoreAddons/vpluginfactory.h>

#include <QObject>

class NotAField : public QObject
{
    Q_OBJECT
public:
    NotAField(QObject *parent, const QVariantList &)
        : QObject(parent)
    {
    }
};

V_PLUGIN_CLASS_WITH_JSON(NotAField, "notafield.json")

#include "notafield.moc"
