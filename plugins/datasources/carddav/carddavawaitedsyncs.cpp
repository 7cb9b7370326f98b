// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavawaitedsyncs.h"

void CardDavAwaitedSyncs::await(const QObject *part, bool running)
{
    // Asked again, the part is awaited for the sync that covers the latest request.
    m_parts.insert(part, running);
}

bool CardDavAwaitedSyncs::take(const QObject *part)
{
    const auto awaited = m_parts.find(part);
    if (awaited == m_parts.end()) {
        return false;
    }
    if (awaited.value()) {
        awaited.value() = false;
        return false;
    }
    m_parts.erase(awaited);
    return true;
}

bool CardDavAwaitedSyncs::isEmpty() const
{
    return m_parts.isEmpty();
}
