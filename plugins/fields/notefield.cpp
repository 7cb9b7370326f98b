// SPDX-License-Identifier: LGPL-2.1-or-later
// The row of the note on a person, over as many lines as it has.
#include "textfieldfactory.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeopleBackend/abstractcontact.h>

class NoteField : public TextFieldFactory
{
    Q_OBJECT
public:
    NoteField(QObject *parent, const QVariantList &)
        : TextFieldFactory(Orvel::AbstractContact::NoteProperty,
                           vi18ndc(LUMO_TRANSLATION_DOMAIN, "Note field label", "Note"), parent)
    {
    }
};

V_PLUGIN_CLASS_WITH_JSON(NoteField, "notefield.json")

#include "notefield.moc"
