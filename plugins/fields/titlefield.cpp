// The row of a person's job title.
#include "textfieldfactory.h"

#include <LumoCoreAddons/vpluginfactory.h>

// Adds no behaviour of its own: the key "title" picks the property that the inherited texts()
// reads for the row.
class TitleField : public TextFieldFactory
{
    Q_OBJECT
public:
    TitleField(QObject *parent, const QVariantList &)
        : TextFieldFactory(QStringLiteral("title"), vi18ndc(FieldTranslationDomain, "Title field label", "Title"), parent)
    {
    }
};

V_PLUGIN_CLASS_WITH_JSON(TitleField, "titlefield.json")

#include "titlefield.moc"
