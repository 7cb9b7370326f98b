// SPDX-License-Identifier: LGPL-2.1-or-later
// An action plugin that cannot be loaded: it reads a variable that no library defines,
// and data references are resolved when the library loads.
#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeopleBackend/abstractpersonaction.h>

#include <QAction>

extern int lumoTestVariableDefinedNowhere;

class BrokenActions : public Orvel::AbstractPersonAction
{
    Q_OBJECT
public:
    BrokenActions(QObject *parent, const QVariantList &)
        : Orvel::AbstractPersonAction(parent)
    {
    }

    QList<QAction *> actionsForPerson(const Orvel::PersonData &, QObject *parent) const override
    {
        return {new QAction(QString::number(lumoTestVariableDefinedNowhere), parent)};
    }
};

V_PLUGIN_CLASS_WITH_JSON(BrokenActions, "brokenactions.json")

#include "brokenactions.moc"
