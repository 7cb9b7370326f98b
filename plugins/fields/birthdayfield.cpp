// SPDX-License-Identifier: LGPL-2.1-or-later
// The row of a person's birthday, as a date in the user's format.
#include "fieldfactory.h"

#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoPeople/persondata.h>
#include <LumoPeopleBackend/abstractcontact.h>

#include <QDate>
#include <QLocale>

namespace
{
// A vCard date, complete, in its extended and its basic form.
const QString ExtendedDateFormat = QStringLiteral("yyyy-MM-dd");
const QString BasicDateFormat = QStringLiteral("yyyyMMdd");
const QChar TimeDesignator = QLatin1Char('T');

/** The date @p value gives: a date, a date and time, or the text of a complete vCard date; else invalid. */
QDate dateOf(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return value.toDate();
    default:
        break;
    }
    // A date and time is read for its date.
    const QString text = value.toString().trimmed().section(TimeDesignator, 0, 0);
    const QDate date = QDate::fromString(text, ExtendedDateFormat);
    return date.isValid() ? date : QDate::fromString(text, BasicDateFormat);
}
}

class BirthdayField : public FieldFactory
{
    Q_OBJECT
public:
    BirthdayField(QObject *parent, const QVariantList &)
        : FieldFactory(vi18ndc(LUMO_TRANSLATION_DOMAIN, "Birthday field label", "Birthday"), parent)
    {
    }

protected:
    /** The birthday in the default locale's long format; a value that is no date as its text. */
    QStringList texts(const Orvel::PersonData &person) const override
    {
        const QVariant value = person.contactCustomProperty(Orvel::AbstractContact::BirthdayProperty);
        const QDate date = dateOf(value);
        const QString text = date.isValid() ? QLocale().toString(date, QLocale::LongFormat) : value.toString();
        return text.isEmpty() ? QStringList() : QStringList{text};
    }
};

V_PLUGIN_CLASS_WITH_JSON(BirthdayField, "birthdayfield.json")

#include "birthdayfield.moc"
