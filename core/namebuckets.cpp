// SPDX-License-Identifier: LGPL-2.1-or-later
#include "namebuckets.h"

#include <qtcompat.h>

#include <QHash>

#include <algorithm>
#include <iterator>
#include <utility>

using namespace Orvel;

// Finds, for a row, the earlier rows whose name matches, without comparing text names pairwise.
// One pass over the names links each text row to the previous row of the same text and collects
// the rows of other types. earlierMatches() follows those links and applies namesMatch() only
// where a non-text name is involved. The names "Ann", "Bob", "Ann", "Ann" give the links -1, -1,
// 0, 2, so row 3 finds rows 2 and 0.
NameBuckets::NameBuckets(QVector<QVariant> names)
    : m_names(std::move(names))
    , m_previousSameText(m_names.size(), -1)
{
    QHash<QString, int> lastRowOfText;
    lastRowOfText.reserve(m_names.size());
    for (int row = 0; row < m_names.size(); ++row) {
        const QVariant &name = m_names.at(row);
        if (isText(name)) {
            const auto last = lastRowOfText.find(name.toString());
            if (last == lastRowOfText.end()) {
                lastRowOfText.insert(name.toString(), row);
            } else {
                m_previousSameText[row] = *last;
                *last = row;
            }
        } else if (name.isValid()) {
            m_otherRows.append(row);
        }
    }
}

QVector<int> NameBuckets::earlierMatches(int row) const
{
    QVector<int> rows;
    const QVariant &name = m_names.at(row);
    if (!name.isValid()) {
        return rows;
    }
    if (!isText(name)) {
        // The conversion goes to this row's type, so the links between equal texts do not help and
        // each earlier row is tried.
        for (int earlier = 0; earlier < row; ++earlier) {
            if (namesMatch(name, m_names.at(earlier))) {
                rows.append(earlier);
            }
        }
        return rows;
    }

    // Equal texts, merged in row order with the earlier rows of other types that convert to equal.
    QVector<int> sameText;
    for (int earlier = m_previousSameText.at(row); earlier >= 0; earlier = m_previousSameText.at(earlier)) {
        sameText.append(earlier);
    }
    // The links run from late to early, while std::merge below needs both lists ascending.
    std::reverse(sameText.begin(), sameText.end());
    QVector<int> converted;
    for (auto it = m_otherRows.cbegin(); it != m_otherRows.cend() && *it < row; ++it) {
        if (namesMatch(name, m_names.at(*it))) {
            converted.append(*it);
        }
    }
    if (converted.isEmpty()) {
        return sameText;
    }
    rows.reserve(sameText.size() + converted.size());
    // A row is in one list only, so none repeats: [0, 4] and [2] give [0, 2, 4].
    std::merge(sameText.cbegin(), sameText.cend(), converted.cbegin(), converted.cend(), std::back_inserter(rows));
    return rows;
}

QVariant NameBuckets::nameOf(const AbstractContact::Ptr &contact)
{
    return contact ? contact->customProperty(AbstractContact::NameProperty) : QVariant();
}

bool NameBuckets::namesMatch(const QVariant &first, const QVariant &second)
{
    // Two invalid variants share a type and would compare equal, so nameless rows would match each
    // other.
    if (!first.isValid()) {
        return false;
    }
    if (first.userType() == second.userType() || (isNumber(first) && isNumber(second))) {
        return first == second;
    }
    // Other values are converted to the type of the first, as QVariant equality does in
    // Qt 5; Qt 6's reads texts as numbers and compares other types as unequal.
    QVariant converted = second;
    // The order matters: the number 5 matches the text "05", which converts to 5, but the text
    // "05" does not match the number 5, which converts to "5".
    return QtCompat::convert(&converted, first.userType()) && first == converted;
}

bool NameBuckets::isNumber(const QVariant &name)
{
    switch (name.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool NameBuckets::isText(const QVariant &name)
{
    return name.userType() == QMetaType::QString;
}
