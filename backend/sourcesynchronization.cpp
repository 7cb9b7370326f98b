#include "sourcesynchronization.h"

using namespace Orvel;

SourceSynchronization::SourceSynchronization(QObject *parent)
    : QObject(parent)
{
}

SourceSynchronization::~SourceSynchronization() = default;

void SourceSynchronization::report(const Account &account)
{
    QMetaObject::invokeMethod(this, [this, account] { Q_EMIT accountSynchronized(account); }, Qt::QueuedConnection);
}

void SourceSynchronization::finish()
{
    QMetaObject::invokeMethod(this, &SourceSynchronization::finished, Qt::QueuedConnection);
}
