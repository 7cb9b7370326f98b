// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personrowtable.h"

using namespace Orvel;

static int lowestBit(int i)
{
    // In two's complement this keeps only the lowest set bit: 12 gives 4. Tree entry i counts the
    // filled slots among the lowestBit(i) slots that end at slot i - 1.
    return i & -i;
}

PersonRowTable::PersonRowTable()
    : m_tree(1, 0)
{
}

PersonRowTable::~PersonRowTable() = default;

int PersonRowTable::count() const
{
    return m_count;
}

PersonRowTable::Row *PersonRowTable::at(int row) const
{
    if (!hasHoles()) {
        return m_slots[row].get();
    }
    // Descend to the last slot before which fewer than row + 1 rows are filled.
    const int size = int(m_slots.size());
    int position = 0;
    int remaining = row + 1;
    int step = 1;
    while (step * 2 <= size) {
        step *= 2;
    }
    // With slot 1 of four empty, the tree holds 1, 1, 1, 3. Row 1 starts with remaining 2: step 4
    // is refused (3), step 2 taken (1), step 1 refused, which leaves slot 2.
    for (; step > 0; step /= 2) {
        if (position + step <= size && m_tree[position + step] < remaining) {
            position += step;
            remaining -= m_tree[position];
        }
    }
    return m_slots[position].get();
}

int PersonRowTable::numberOf(const Row *row) const
{
    if (!hasHoles()) {
        return row->slot;
    }
    // Indexes are 1-based, so starting at the slot itself counts the slots before it and leaves
    // the row out.
    int filledBefore = 0;
    for (int i = row->slot; i > 0; i -= lowestBit(i)) {
        filledBefore += m_tree[i];
    }
    return filledBefore;
}

PersonRowTable::Row *PersonRowTable::append(const MetaContact &person)
{
    return append(std::make_unique<Row>(Row{person, -1, QVariant(), false}));
}

PersonRowTable::Row *PersonRowTable::append(std::unique_ptr<Row> row)
{
    const int slot = int(m_slots.size());
    row->slot = slot;
    m_slots.push_back(std::move(row));
    // The new tree entry covers its own slot and the entries of the slots it spans.
    const int index = slot + 1;
    int sum = 1;
    // For index 4 this adds entries 3 and 2, then stops at 0.
    for (int i = index - 1; i > index - lowestBit(index); i -= lowestBit(i)) {
        sum += m_tree[i];
    }
    m_tree.push_back(sum);
    ++m_count;
    return m_slots.back().get();
}

void PersonRowTable::remove(int row)
{
    Row *const removed = at(row);
    // Copied because the reset below deletes the row.
    const int slot = removed->slot;
    add(slot, -1);
    m_slots[slot].reset();
    --m_count;
    // With 100 slots, this rebuilds once 49 rows remain.
    if (m_slots.size() > 64 && size_t(m_count) * 2 < m_slots.size()) {
        rebuild();
    }
}

bool PersonRowTable::hasHoles() const
{
    return size_t(m_count) != m_slots.size();
}

void PersonRowTable::add(int slot, int delta)
{
    const int size = int(m_slots.size());
    for (int i = slot + 1; i <= size; i += lowestBit(i)) {
        m_tree[i] += delta;
    }
}

void PersonRowTable::rebuild()
{
    std::vector<std::unique_ptr<Row>> slots;
    slots.reserve(m_count);
    for (std::unique_ptr<Row> &row : m_slots) {
        if (row) {
            // Only the slot changes; the row keeps its address, so pointers to it stay valid.
            row->slot = int(slots.size());
            slots.push_back(std::move(row));
        }
    }
    m_slots.swap(slots);
    m_tree.assign(m_slots.size() + 1, 1);
    m_tree[0] = 0;
    const int size = int(m_slots.size());
    // Going upwards, each entry is complete before it is added to its parent, so one pass
    // suffices.
    for (int i = 1; i <= size; ++i) {
        const int parent = i + lowestBit(i);
        if (parent <= size) {
            m_tree[parent] += m_tree[i];
        }
    }
}
