// SPDX-License-Identifier: LGPL-2.1-or-later
// For a person with the keep property, a label that reads the person it was made for
// again whenever it is shown.
#include "testfieldkeys.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleWidgets/abstractfieldwidgetfactory.h>

#include <QLabel>
#include <QPointer>

class KeepingLabel : public QLabel
{
    Q_OBJECT
    // Whether the person handed to the factory is still there, for the tests to see.
    Q_PROPERTY(bool personAlive READ personAlive)
public:
    KeepingLabel(const Orvel::PersonData &person, QWidget *parent)
        : QLabel(parent)
        , m_person(person)
        , m_alive(&person)
    {
    }

    bool personAlive() const
    {
        return !m_alive.isNull();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        setText(QStringLiteral("shown ") + m_person.name());
        QLabel::showEvent(event);
    }

private:
    const Orvel::PersonData &m_person;
    const QPointer<const Orvel::PersonData> m_alive;
};

class KeepingField : public Orvel::AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    KeepingField(QObject *parent, const QVariantList &)
        : Orvel::AbstractFieldWidgetFactory(parent)
    {
    }

    QString fieldLabel() const override
    {
        return QStringLiteral("Keeping");
    }

    QWidget *createFieldWidget(const Orvel::PersonData &person, QWidget *parent) const override
    {
        return person.contactCustomProperty(keepPersonKey()).isValid() ? new KeepingLabel(person, parent) : nullptr;
    }
};

V_PLUGIN_CLASS_WITH_JSON(KeepingField, "keepingfield.json")

#include "keepingfield.moc"
