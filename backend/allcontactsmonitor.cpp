#include "allcontactsmonitor.h"

using namespace Orvel;

class Orvel::AllContactsMonitorPrivate
{
public:
    bool initialFetchComplete = false;
    bool initialFetchSuccess = false;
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
    d->initialFetchComplete = true;
    d->initialFetchSuccess = success;
    Q_EMIT initialFetchComplete(success);
}
