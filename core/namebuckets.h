// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_NAMEBUCKETS_H
#define ORVEL_NAMEBUCKETS_H

#include <LumoPeopleBackend/abstractcontact.h>

#include <QString>
#include <QVariant>
#include <QVector>

namespace Orvel
{
/**
 * The name rule of Match::matchAt over a whole list of names, without comparing every
 * pair; internal.
 *
 * Two text names are equal under QVariant equality exactly when their strings are, so
 * rows with text names are grouped by their string. QVariant equality between other
 * types converts and need not even be symmetric, so a row whose name is of any other
 * type is compared by the rule itself. A missing name never equals a text name.
 */
class NameBuckets
{
public:
    /** The names of the rows, by row number; an invalid variant for a row without a name. */
    explicit NameBuckets(QVector<QVariant> names);

    /** The rows before @p row, ascending, whose name matches @p row's name as the second of the rule. */
    QVector<int> earlierMatches(int row) const;

    /** The name of @p contact; an invalid variant for a null contact. */
    static QVariant nameOf(const AbstractContact::Ptr &contact);

    /** The match rule on two names: @p first is present and equals @p second. */
    static bool namesMatch(const QVariant &first, const QVariant &second);

private:
    static bool isText(const QVariant &name);
    // Numbers (and truth values) of different types compare by their values, in both Qt versions.
    static bool isNumber(const QVariant &name);

    const QVector<QVariant> m_names;
    // For each row with a text name the nearest earlier row of the same text, else -1:
    // a chain through each bucket, which costs nothing for the many names that are unique.
    QVector<int> m_previousSameText;
    // Rows whose name is present but not text, ascending.
    QVector<int> m_otherRows;
};
}

#endif
