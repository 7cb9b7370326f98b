// SPDX-License-Identifier: LGPL-2.1-or-later
#include "csvcontact.h"

#include <QStringList>

// Holds the values of one contact and answers property requests by key. E-mail address and phone
// number can each be asked for as a single text or as a list of one, and unknown keys give a null
// QVariant.
CsvContact::CsvContact(const QString &name, const QString &email, const QString &phoneNumber)
    : m_name(name)
    , m_email(email)
    , m_phoneNumber(phoneNumber)
{
}

QVariant CsvContact::customProperty(const QString &key) const
{
    // A property the contact lacks is a null QVariant, never an empty text.
    const auto valueOf = [](const QString &text) {
        return text.isEmpty() ? QVariant() : QVariant(text);
    };
    const auto listOf = [](const QString &text) {
        return text.isEmpty() ? QVariant() : QVariant(QStringList{text});
    };
    if (key == NameProperty) {
        // Needs no test for emptiness, as CsvContactsMonitor skips lines without a name.
        return m_name;
    }
    if (key == EmailProperty) {
        return valueOf(m_email);
    }
    if (key == AllEmailsProperty) {
        return listOf(m_email);
    }
    if (key == PhoneNumberProperty) {
        return valueOf(m_phoneNumber);
    }
    if (key == AllPhoneNumbersProperty) {
        return listOf(m_phoneNumber);
    }
    return QVariant();
}
