// SPDX-License-Identifier: LGPL-2.1-or-later
// Offers a call and an e-mail action for every person, and one action of no stated kind.
#include "testpersonactions.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeopleBackend/abstractpersonaction.h>

class CallMailActions : public Orvel::AbstractPersonAction
{
    Q_OBJECT
public:
    CallMailActions(QObject *parent, const QVariantList &)
        : Orvel::AbstractPersonAction(parent)
    {
    }

    QList<QAction *> actionsForPerson(const Orvel::PersonData &data, QObject *parent) const override
    {
        auto *const untyped = new QAction(QStringLiteral("Look up"), parent);
        return {makeTestAction(QStringLiteral("Call"), Orvel::AudioCallAction, data, parent),
                makeTestAction(QStringLiteral("Mail"), Orvel::SendEmailAction, data, parent), untyped};
    }
};

V_PLUGIN_CLASS_WITH_JSON(CallMailActions, "callmailactions.json")

#include "callmailactions.moc"
