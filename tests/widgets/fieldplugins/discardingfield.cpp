// SPDX-License-Identifier: LGPL-2.1-or-later
// For a person with the discard property, a row made after deleting the person it was given.
#include "testfieldkeys.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleWidgets/abstractfieldwidgetfactory.h>

#include <QLabel>

// Misbehaves on demand: a person carrying the discard property is destroyed inside the call that
// asks for its row, so the caller is left with a widget and a dangling reference. For other
// persons it declines with a null widget.
class DiscardingField : public Orvel::AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    DiscardingField(QObject *parent, const QVariantList &)
        : Orvel::AbstractFieldWidgetFactory(parent)
    {
    }

    QString fieldLabel() const override
    {
        return QStringLiteral("Discarding");
    }

    QWidget *createFieldWidget(const Orvel::PersonData &person, QWidget *parent) const override
    {
        if (!person.contactCustomProperty(discardPersonKey()).isValid()) {
            return nullptr;
        }
        // Copied before the delete, because the reference and what it owns are gone afterwards.
        const QString name = person.name();
        delete &person;
        return new QLabel(QStringLiteral("discarded ") + name, parent);
    }
};

V_PLUGIN_CLASS_WITH_JSON(DiscardingField, "discardingfield.json")

#include "discardingfield.moc"
