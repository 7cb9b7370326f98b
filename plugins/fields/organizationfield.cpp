// The row of the organization a person works for.
#include "textfieldfactory.h"

#include <LumoCoreAddons/vpluginfactory.h>

// Supplies only the key and the caption; the base class reads the property, and a person whose
// organization is empty gets null instead of a widget.
class OrganizationField : public TextFieldFactory
{
    Q_OBJECT
public:
    OrganizationField(QObject *parent, const QVariantList &)
        : TextFieldFactory(QStringLiteral("organization"),
                           vi18ndc(FieldTranslationDomain, "Organization field label", "Organization"), parent)
    {
    }
};

V_PLUGIN_CLASS_WITH_JSON(OrganizationField, "organizationfield.json")

#include "organizationfield.moc"
