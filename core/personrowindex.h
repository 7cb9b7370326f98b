// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONROWINDEX_H
#define ORVEL_PERSONROWINDEX_H

#include <LumoPeople/lumopeople_export.h>
#include "personrowtable.h"

#include <vector>

namespace Orvel
{

/**
 * Person rows found by the URI of their person.
 *
 * An open-addressing table of the rows themselves, keyed by the person URI each row
 * holds: a hash of URIs costs a node of its own for every row besides its buckets,
 * and a model has a row for nearly every contact. A row's person URI must not change
 * while the index holds the row. Internal to the library; exported for its tests.
 */
class LUMOPEOPLE_EXPORT PersonRowIndex
{
public:
    typedef PersonRowTable::Row Row;

    PersonRowIndex();
    ~PersonRowIndex();

    int count() const;
    /** Makes room for @p count rows in all. */
    void reserve(int count);

    /** The row of @p personUri, or null. */
    Row *value(const QString &personUri) const;
    /** Adds @p row under its person URI, in place of a row held under that URI. */
    void insert(Row *row);
    /** Takes out the row of @p personUri; that row, or null when there was none. */
    Row *take(const QString &personUri);

private:
    size_t homeOf(const QString &personUri) const;
    /** The slot of @p personUri, or the empty slot where it would go. */
    size_t slotOf(const QString &personUri) const;
    void rehash(size_t slotCount);

    std::vector<Row *> m_slots; // a power of two of them, null where empty
    int m_count = 0;
};

}

#endif
