// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personrowindex.h"

#include <QHash>

using namespace Orvel;

// Slots at most half full keep the runs that a lookup walks short.
static size_t slotsFor(int count)
{
    size_t slots = 16;
    while (slots < size_t(count) * 2) {
        slots *= 2;
    }
    return slots;
}

PersonRowIndex::PersonRowIndex()
    : m_slots(slotsFor(0), nullptr)
{
}

PersonRowIndex::~PersonRowIndex() = default;

int PersonRowIndex::count() const
{
    return m_count;
}

void PersonRowIndex::reserve(int count)
{
    const size_t slots = slotsFor(count);
    if (slots > m_slots.size()) {
        rehash(slots);
    }
}

PersonRowIndex::Row *PersonRowIndex::value(const QString &personUri) const
{
    return m_slots[slotOf(personUri)];
}

void PersonRowIndex::insert(Row *row)
{
    reserve(m_count + 1);
    Row *&slot = m_slots[slotOf(row->person.personUri())];
    if (!slot) {
        ++m_count;
    }
    slot = row;
}

PersonRowIndex::Row *PersonRowIndex::take(const QString &personUri)
{
    const size_t mask = m_slots.size() - 1;
    size_t hole = slotOf(personUri);
    Row *const taken = m_slots[hole];
    if (!taken) {
        return nullptr;
    }
    // Rows further along the run move back into the hole when it lies between their
    // home slot and where they are, so that no lookup stops short at it.
    for (size_t next = (hole + 1) & mask; m_slots[next]; next = (next + 1) & mask) {
        const size_t home = homeOf(m_slots[next]->person.personUri());
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = nullptr;
    --m_count;
    return taken;
}

size_t PersonRowIndex::homeOf(const QString &personUri) const
{
    return size_t(qHash(personUri)) & (m_slots.size() - 1);
}

size_t PersonRowIndex::slotOf(const QString &personUri) const
{
    const size_t mask = m_slots.size() - 1;
    size_t slot = homeOf(personUri);
    while (m_slots[slot] && m_slots[slot]->person.personUri() != personUri) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

void PersonRowIndex::rehash(size_t slotCount)
{
    std::vector<Row *> rows;
    rows.swap(m_slots);
    m_slots.assign(slotCount, nullptr);
    for (Row *const row : rows) {
        if (row) {
            m_slots[slotOf(row->person.personUri())] = row;
        }
    }
}
