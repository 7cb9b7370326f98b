// SPDX-License-Identifier: LGPL-2.1-or-later
// The row of the organization a person works for.
#include "textfieldfactory.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeopleBackend/abstractcontact.h>

// Shows the organization property as a details row: the constructor passes its key and caption to
// TextFieldFactory, which does the reading, and the plugin macro exports the class with its JSON
// metadata.
class OrganizationField : public TextFieldFactory
{
    Q_OBJECT
public:
    OrganizationField(QObject *parent, const QVariantList &)
        : TextFieldFactory(Orvel::AbstractContact::OrganizationProperty,
                           vi18ndc(LUMO_TRANSLATION_DOMAIN, "Organization field label", "Organization"), parent)
    {
    }
};

V_PLUGIN_CLASS_WITH_JSON(OrganizationField, "organizationfield.json")

#include "organizationfield.moc"
