// SPDX-License-Identifier: LGPL-2.1-or-later
#include "allcontactsmonitor.h"

#include <atomic>

using namespace Orvel;

class Orvel::AllContactsMonitorPrivate
{
public:
    // Sources may finish their fetch in another thread while a model reads the flags.
    std::atomic<bool> initialFetchComplete{false};
    std::atomic<bool> initialFetchSuccess{false};
};

AllContactsMonitor::AllContactsMonitor()
    : d(new AllContactsMonitorPrivate)
{
    // Sources may emit from another thread; queued connections need the argument types.
    qRegisterMetaType<AbstractContact::Ptr>();
    qRegisterMetaType<AbstractContact::List>();
}

AllContactsMonitor::~AllContactsMonitor() = default;

QMap<QString, AbstractContact::Ptr> AllContactsMonitor::contacts()
{
    return {};
}

bool AllContactsMonitor::isInitialFetchComplete() const
{
    return d->initialFetchComplete;
}

bool AllContactsMonitor::initialFetchSuccess() const
{
    return d->initialFetchSuccess;
}

void AllContactsMonitor::emitInitialFetchComplete(bool success)
{
    // Success first: whoever sees the fetch complete also sees its outcome.
    d->initialFetchSuccess = success;
    d->initialFetchComplete = true;
    Q_EMIT initialFetchComplete(success);
}
