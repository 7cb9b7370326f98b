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

bool anyContains(const QStringList &values, const QString &text)
{
    return std::any_of(values.cbegin(), values.cend(), [&text](const QString &value) {
        return value.contains(text, Qt::CaseInsensitive);
    });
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
    if (m_text.isEmpty() || row.parent().isValid()) {
        return true;
    }
    return finds(row.data(Orvel::PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>(), row.data(Qt::DisplayRole).toString());
}

bool PersonSearch::finds(const AbstractContact::Ptr &contact, const QString &displayName) const
{
    if (m_text.isEmpty()) {
        return true;
    }
    // The display name first: the model keeps it at hand, the contact's values are gathered
    // from every contact of the person on each call.
    if (displayName.contains(m_text, Qt::CaseInsensitive)) {
        return true;
    }
    if (!contact) {
        return false;
    }
    const QString name = contact->customProperty(AbstractContact::NameProperty).toString();
    if (name != displayName && name.contains(m_text, Qt::CaseInsensitive)) {
        return true;
    }
    if (anyContains(contact->customProperty(AbstractContact::AllEmailsProperty).toStringList(), m_text)) {
        return true;
    }
    const QStringList numbers = contact->customProperty(AbstractContact::AllPhoneNumbersProperty).toStringList();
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
    return number.contains(m_text, Qt::CaseInsensitive);
}
