// SPDX-License-Identifier: LGPL-2.1-or-later
// The row of a person's job title.
#include "textfieldfactory.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeopleBackend/abstractcontact.h>

// Shows the title property as a details row: only the key and caption are set here,
// TextFieldFactory reads the value, and the plugin macro exports the class.
class TitleField : public TextFieldFactory
{
    Q_OBJECT
public:
    TitleField(QObject *parent, const QVariantList &)
        : TextFieldFactory(Orvel::AbstractContact::TitleProperty,
                           vi18ndc(LUMO_TRANSLATION_DOMAIN, "Title field label", "Title"), parent)
    {
    }
};

V_PLUGIN_CLASS_WITH_JSON(TitleField, "titlefield.json")

#include "titlefield.moc"
