// SPDX-License-Identifier: LGPL-2.1-or-later
#include "sourcesynchronization.h"

using namespace Orvel;

// Turns the calls of a source into signals emitted later, from the event loop of this object's
// thread. Queued calls from one thread run in order, so finish() must come after the last
// report().
SourceSynchronization::SourceSynchronization(QObject *parent)
    : QObject(parent)
{
}

SourceSynchronization::~SourceSynchronization() = default;

void SourceSynchronization::report(const Account &account)
{
    // Captures a copy, since the caller's account may be gone when this runs.
    QMetaObject::invokeMethod(this, [this, account] { Q_EMIT accountSynchronized(account); }, Qt::QueuedConnection);
}

void SourceSynchronization::finish()
{
    QMetaObject::invokeMethod(this, &SourceSynchronization::finished, Qt::QueuedConnection);
}

void SourceSynchronization::answerChange(const QString &account, const QString &error)
{
    QMetaObject::invokeMethod(this, [this, account, error] { Q_EMIT changeAnswered(account, error); }, Qt::QueuedConnection);
}
