// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONROWTABLE_H
#define ORVEL_PERSONROWTABLE_H

#include <LumoPeople/lumopeople_export.h>
#include "metacontact.h"

#include <memory>
#include <vector>

namespace Orvel
{

/**
 * The person rows of a persons model, in row order.
 *
 * Rows are appended at the end and removed anywhere. A removal leaves a hole that a
 * Fenwick tree over the slots skips, so finding a row by number, the number of a row
 * and a removal each cost O(log n) instead of renumbering every row below; without holes
 * a row's number is its slot. Holes are squeezed out once they outnumber the rows.
 * Internal to the library; exported for its tests.
 */
class LUMOPEOPLE_EXPORT PersonRowTable
{
public:
    struct Row {
        MetaContact person;
        /** Its place in the table; -1 until a table holds it. */
        int slot = -1;
        /** Kept by the model for views that sort by name; invalid until known. */
        QVariant name;
        bool nameKnown = false;
    };

    PersonRowTable();
    ~PersonRowTable();

    int count() const;
    /** The row with number @p row, which must be in range. */
    Row *at(int row) const;
    /** The current number of @p row. */
    int numberOf(const Row *row) const;

    Row *append(const MetaContact &person);
    /** Appends @p row, a row no table holds yet; the row appended. */
    Row *append(std::unique_ptr<Row> row);
    /** Removes and deletes the row with number @p row. */
    void remove(int row);

private:
    bool hasHoles() const;
    void add(int slot, int delta);
    void rebuild();

    std::vector<std::unique_ptr<Row>> m_slots; // null where a row was removed
    std::vector<int> m_tree; // 1-based Fenwick tree of the filled slots
    int m_count = 0;
};

}

#endif
