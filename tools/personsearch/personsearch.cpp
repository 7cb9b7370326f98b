// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personsearch.h"

#include <LumoPeople/personsmodel.h>
#include <LumoPeopleBackend/abstractcontact.h>

#include <QModelIndex>
#include <QStringList>

#include <algorithm>

using Orvel::AbstractContact;

namespace
{
// What people write between the digits of a phone number.
const QString s_phoneSigns = QStringLiteral(" +-()./");
// Goes before each part of what a person is searched by.
const QChar s_separator(0xFFFF);

QString digitsOf(const QString &text)
{
    QString digits;
    std::copy_if(text.cbegin(), text.cend(), std::back_inserter(digits), [](QChar c) {
        return c.isDigit();
    });
    return digits;
}

/**
 * Whether @p text holds @p part, which is not empty: QString::contains(), faster on many
 * short texts by finding the first character of the part with the vectorised search for
 * one character.
 */
bool holds(const QString &text, const QString &part)
{
    const QChar first = part.front();
    const int lastStart = text.size() - part.size();
    for (int at = text.indexOf(first); at >= 0 && at <= lastStart; at = text.indexOf(first, at + 1)) {
        if (QStringView(text).mid(at, part.size()) == part) {
            return true;
        }
    }
    return false;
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

PersonSearch::Person PersonSearch::personOf(const QModelIndex &row)
{
    Person person;
    const auto addText = [&person](const QString &text) {
        person.text += s_separator + text.toCaseFolded();
    };
    addText(row.data(Qt::DisplayRole).toString());
    const auto contact = row.data(Orvel::PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    if (!contact) {
        return person;
    }
    const QStringList emails = contact->customProperty(AbstractContact::AllEmailsProperty).toStringList();
    std::for_each(emails.cbegin(), emails.cend(), addText);
    const QStringList numbers = contact->customProperty(AbstractContact::AllPhoneNumbersProperty).toStringList();
    for (const QString &number : numbers) {
        addText(number);
        person.digits += s_separator + digitsOf(number);
    }
    return person;
}

bool PersonSearch::setText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_text) {
        return false;
    }
    m_text = trimmed;
    m_foldedText = m_text.toCaseFolded();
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
    return m_text.isEmpty() || finds(personOf(row));
}

bool PersonSearch::finds(const Person &person) const
{
    // A number that holds the text as written also holds its digits in a row, so for a
    // phone-like text the digits find every number that the text finds.
    return m_text.isEmpty() || holds(person.text, m_foldedText) || (!m_phoneDigits.isEmpty() && holds(person.digits, m_phoneDigits));
}
