// SPDX-License-Identifier: LGPL-2.1-or-later
// A field widget plugin of the details view benchmark: one row with the person's contacts.
#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleWidgets/abstractfieldwidgetfactory.h>

#include <QLabel>

class BenchField : public Orvel::AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    BenchField(QObject *parent, const QVariantList &)
        : Orvel::AbstractFieldWidgetFactory(parent)
    {
    }

    QString fieldLabel() const override
    {
        return QStringLiteral("Contacts");
    }

    QWidget *createFieldWidget(const Orvel::PersonData &person, QWidget *parent) const override
    {
        return new QLabel(person.contactUris().join(QLatin1Char(' ')), parent);
    }
};

V_PLUGIN_CLASS_WITH_JSON(BenchField, "benchfieldplugin.json")

#include "benchfieldplugin.moc"
