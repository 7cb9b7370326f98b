// SPDX-License-Identifier: LGPL-2.1-or-later
// The row of the groups a person's contacts belong to, one a line.
#include "fieldfactory.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeople/persondata.h>

class GroupsField : public FieldFactory
{
    Q_OBJECT
public:
    GroupsField(QObject *parent, const QVariantList &)
        : FieldFactory(vi18ndc(LUMO_TRANSLATION_DOMAIN, "Groups field label", "Groups"), parent)
    {
    }

protected:
    QStringList texts(const Orvel::PersonData &person) const override
    {
        QStringList groups = person.groups();
        groups.removeAll(QString());
        return groups;
    }
};

V_PLUGIN_CLASS_WITH_JSON(GroupsField, "groupsfield.json")

#include "groupsfield.moc"
