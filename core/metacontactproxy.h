// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_METACONTACTPROXY_H
#define ORVEL_METACONTACTPROXY_H

#include <LumoPeopleBackend/abstractcontact.h>

namespace Orvel
{

/**
 * The contact that answers for a person of several contacts (or none).
 *
 * "all-" keys are answered with the concatenated lists of every member; any other
 * key with the first valid answer, in member order. The member list is fixed at
 * construction: a membership change makes a new proxy.
 */
class MetaContactProxy : public AbstractContact
{
public:
    explicit MetaContactProxy(const AbstractContact::List &contacts);
    ~MetaContactProxy() override;

    QVariant customProperty(const QString &key) const override;

private:
    const AbstractContact::List m_contacts;
};

}

#endif
