// SPDX-License-Identifier: LGPL-2.1-or-later
// For a person with the stray parent property, a widget that is not a child of the
// parent it was asked for: parentless, or a child of a widget of the plugin's own.
#include "testfieldkeys.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleWidgets/abstractfieldwidgetfactory.h>

#include <QLabel>

#include <memory>

class StrayField : public Orvel::AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    StrayField(QObject *parent, const QVariantList &)
        : Orvel::AbstractFieldWidgetFactory(parent)
        , m_ownWidget(std::make_unique<QWidget>())
    {
    }

    QString fieldLabel() const override
    {
        return QStringLiteral("Stray");
    }

    QWidget *createFieldWidget(const Orvel::PersonData &person, QWidget *) const override
    {
        const QString parent = person.contactCustomProperty(strayParentKey()).toString();
        if (parent.isEmpty()) {
            return nullptr;
        }
        auto *const label = new QLabel(parent == QLatin1String("plugin") ? m_ownWidget.get() : nullptr);
        label->setText(QStringLiteral("stray ") + parent);
        return label;
    }

private:
    const std::unique_ptr<QWidget> m_ownWidget;
};

V_PLUGIN_CLASS_WITH_JSON(StrayField, "strayfield.json")

#include "strayfield.moc"
