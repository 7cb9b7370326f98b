// SPDX-License-Identifier: LGPL-2.1-or-later
// A field plugin that cannot be loaded: it reads a variable that no library defines,
// and data references are resolved when the library loads.
#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeopleWidgets/abstractfieldwidgetfactory.h>

#include <QLabel>

extern int lumoTestFieldVariableDefinedNowhere;

class BrokenField : public Orvel::AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    BrokenField(QObject *parent, const QVariantList &)
        : Orvel::AbstractFieldWidgetFactory(parent)
    {
    }

    QString fieldLabel() const override
    {
        return QStringLiteral("Broken");
    }

    QWidget *createFieldWidget(const Orvel::PersonData &, QWidget *parent) const override
    {
        return new QLabel(QString::number(lumoTestFieldVariableDefinedNowhere), parent);
    }
};

V_PLUGIN_CLASS_WITH_JSON(BrokenField, "brokenfield.json")

#include "brokenfield.moc"
