// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_PERSONSEARCH_H
#define LUMOPEOPLE_PERSONSEARCH_H

#include <QString>
#include <QStringList>

class QModelIndex;

/**
 * Which persons a search text finds, for the search fields of the contact browsers.
 *
 * The text is looked for without the blanks around it and letter case aside. It finds
 * a person when it is part of
 * - the person's display name (the name its contact gives),
 * - one of its e-mail addresses, or
 * - one of its phone numbers as written.
 *
 * A text that reads as a phone number, digits and the signs written between them
 * (" +-()./"), finds a number by its digits alone, whatever is written between them:
 * "5550113" finds "+1 555 0113", and "(555) 0113" finds "555-0113". A text with any
 * other character, a letter for instance, is never taken for a number.
 *
 * The empty text finds everyone. A person without a contact is found by its display
 * name alone.
 */
class PersonSearch
{
public:
    /** What a person is searched by, made once per person (see PreparedPersons). */
    struct Person {
        // The display name, e-mail addresses and phone numbers as written, letter case
        // folded, each after a U+FFFF: a noncharacter, in no text, so no text is found
        // across two of them.
        QString text;
        // The digits of each phone number, each after a U+FFFF.
        QString digits;
    };

    /** What the search looks at in the person of @p row, which finds() describes. */
    static Person personOf(const QModelIndex &row);

    /**
     * Searches for @p text from now on; whether what is looked for changed, which a
     * change of the blanks around the text alone does not.
     */
    bool setText(const QString &text);
    /** The text looked for: the text set, without the blanks around it. */
    QString text() const;
    /** Whether the text is empty, so that everyone is found. */
    bool isEmpty() const;

    /**
     * Whether the text finds the person of @p row, a person row of a PersonsModel or of
     * a proxy over one; its display name there is the name its contact gives. A contact
     * row is judged by its own contact alike; a proxy that shows all the contacts of a
     * person found does not ask for them.
     */
    bool finds(const QModelIndex &row) const;
    /** Whether the text finds @p person, made by personOf(). */
    bool finds(const Person &person) const;

private:
    QString m_text;
    QString m_foldedText;
    // The digits of the text when it reads as a phone number; empty otherwise.
    QString m_phoneDigits;
};

#endif
