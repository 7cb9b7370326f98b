// SPDX-License-Identifier: LGPL-2.1-or-later
#include "metacontactproxy.h"

#include <qtcompat.h>

using namespace Orvel;

// Keys with this prefix name list-valued properties, merged across all members.
static const QString s_listKeyPrefix = QStringLiteral("all-");

MetaContactProxy::MetaContactProxy(const AbstractContact::List &contacts)
    : m_contacts(contacts)
{
}

MetaContactProxy::~MetaContactProxy() = default;

QVariant MetaContactProxy::customProperty(const QString &key) const
{
    if (key.startsWith(s_listKeyPrefix)) {
        QVariantList merged;
        for (const AbstractContact::Ptr &contact : m_contacts) {
            const QVariant value = contact->customProperty(key);
            // Lists [a, b] and [b] give [a, b, b]: duplicates stay. A value that does not convert
            // to a list adds nothing, and without any answers the result is a valid, empty list.
            if (!QtCompat::isNull(value)) {
                merged += value.toList();
            }
        }
        return merged;
    }

    for (const AbstractContact::Ptr &contact : m_contacts) {
        const QVariant value = contact->customProperty(key);
        // Valid is enough: an empty text from an earlier member hides a filled one from a later
        // member.
        if (value.isValid()) {
            return value;
        }
    }
    return QVariant();
}
