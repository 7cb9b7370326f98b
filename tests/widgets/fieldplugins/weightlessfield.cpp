// SPDX-License-Identifier: LGPL-2.1-or-later
// A row for every person, showing the person URI it was given, with the lowest weight.
#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleWidgets/abstractfieldwidgetfactory.h>

#include <QLabel>

class WeightlessField : public Orvel::AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    WeightlessField(QObject *parent, const QVariantList &)
        : Orvel::AbstractFieldWidgetFactory(parent)
    {
    }

    QString fieldLabel() const override
    {
        return QStringLiteral("Weightless");
    }

    int fieldWeight() const override
    {
        return 0;
    }

    QWidget *createFieldWidget(const Orvel::PersonData &person, QWidget *parent) const override
    {
        return new QLabel(person.personUri(), parent);
    }
};

V_PLUGIN_CLASS_WITH_JSON(WeightlessField, "weightlessfield.json")

#include "weightlessfield.moc"
