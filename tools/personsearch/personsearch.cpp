#include "personsearch.h"

#include <LumoPeople/personsmodel.h>

#include <QModelIndex>
#include <QStringList>

#include <algorithm>

using Orvel::AbstractContact;

namespace
{
// What people write between the digits of a phone number.
const QString s_phoneSigns = QStringLiteral(" +-()./");

QString digitsOf(const QString &text)
{
    QString digits;
    std::copy_if(text.cbegin(), text.cend(), std::back_inserter(digits), [](QChar c) {
        return c.isDigit();
    });
    return digits;
}

/** The digits of @p text when it is written as a phone number; empty otherwise. */
QString phoneDigitsOf(const QString &text)
{
    const bool phoneLike = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isDigit() || s_phoneSigns.contains(c);
    });
    return phoneLike ? digitsOf(text) : QString();
}
}

bool PersonSearch::setText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_text) {
        return false;
    }
    m_text = trimmed;
    m_phoneDigits = phoneDigitsOf(m_text);
    return true;
}

QString PersonSearch::text() const
{
    return m_text;
}

bool PersonSearch::isEmpty() const
{
    return m_text.isEmpty();
}

bool PersonSearch::finds(const QModelIndex &row) const
{
    if (m_text.isEmpty()) {
        return true;
    }
    // A persons model shows a person under the name its contact gives: the display name,
    // which the model keeps at hand, stands for both, and the contact is not asked again.
    if (containsText(row.data(Qt::DisplayRole).toString())) {
        return true;
    }
    const auto contact = row.data(Orvel::PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    return contact && findsAddress(*contact);
}

bool PersonSearch::containsText(const QString &value) const
{
    return value.contains(m_text, Qt::CaseInsensitive);
}

bool PersonSearch::findsAddress(const AbstractContact &contact) const
{
    const QStringList emails = contact.customProperty(AbstractContact::AllEmailsProperty).toStringList();
    if (std::any_of(emails.cbegin(), emails.cend(), [this](const QString &email) {
            return containsText(email);
        })) {
        return true;
    }
    const QStringList numbers = contact.customProperty(AbstractContact::AllPhoneNumbersProperty).toStringList();
    return std::any_of(numbers.cbegin(), numbers.cend(), [this](const QString &number) {
        return findsPhoneNumber(number);
    });
}

bool PersonSearch::findsPhoneNumber(const QString &number) const
{
    // A number that holds a phone-like text as written also holds its digits in a row,
    // so for such a text the digits alone decide.
    if (!m_phoneDigits.isEmpty()) {
        return digitsOf(number).contains(m_phoneDigits);
    }
    return containsText(number);
}
