// SPDX-License-Identifier: LGPL-2.1-or-later
// The row of a person's phone numbers, each a link that calls it.
#include "contacturls.h"
#include "fieldfactory.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleBackend/abstractcontact.h>

#include <QLabel>

namespace
{
const QString LinkTemplate = QStringLiteral("<a href=\"%1\">%2</a>");
}

class PhoneNumbersField : public FieldFactory
{
    Q_OBJECT
public:
    PhoneNumbersField(QObject *parent, const QVariantList &)
        : FieldFactory(vi18ndc(LUMO_TRANSLATION_DOMAIN, "Phone field label", "Phone"), parent)
    {
    }

protected:
    QStringList texts(const Orvel::PersonData &person) const override
    {
        return listTexts(person.contactCustomProperty(Orvel::AbstractContact::AllPhoneNumbersProperty));
    }

    /**
     * A link showing @p number as written, to the tel: URL that the "Call" action of the
     * contact actions dials; plain text when nothing of it can be dialled.
     */
    QLabel *createTextLabel(const QString &number, QWidget *parent) const override
    {
        const QUrl url = ContactUrls::callUrl(number);
        if (!url.isValid()) {
            return FieldFactory::createTextLabel(number, parent);
        }
        auto *const label = new QLabel(parent);
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        label->setOpenExternalLinks(true);
        label->setText(LinkTemplate.arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), number.toHtmlEscaped()));
        return label;
    }
};

V_PLUGIN_CLASS_WITH_JSON(PhoneNumbersField, "phonenumbersfield.json")

#include "phonenumbersfield.moc"
