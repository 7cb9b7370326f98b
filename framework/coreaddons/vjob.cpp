// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vjob.h"

#include "coreaddonslogging.h"

#include <QPointer>

// Holds a job's error and its finished flag, and drives the end of the job. Both ways to end,
// kill() and emitResult(), pass through finish(), which lets only the first one through. Since
// receivers may delete the job during a signal, both callers watch it with a QPointer before they
// touch it again.
class VJobPrivate
{
public:
    VJobPrivate() = default;
    Q_DISABLE_COPY(VJobPrivate)

    int error = 0;
    QString errorText;
    bool finished = false;
};

VJob::VJob(QObject *parent)
    : QObject(parent)
    , d(new VJobPrivate)
{
}

VJob::~VJob() = default;

bool VJob::doKill()
{
    return false;
}

bool VJob::doSuspend()
{
    return false;
}

bool VJob::doResume()
{
    return false;
}

QString VJob::errorString() const
{
    return d->errorText;
}

int VJob::error() const
{
    return d->error;
}

QString VJob::errorText() const
{
    return d->errorText;
}

void VJob::setError(int errorCode)
{
    d->error = errorCode;
}

void VJob::setErrorText(const QString &errorText)
{
    d->errorText = errorText;
}

bool VJob::kill()
{
    // The flag is tested first, so doKill() is not called on a finished job.
    if (d->finished || !doKill()) {
        return false;
    }
    // A receiver of finished() may have deleted the job.
    QPointer<VJob> self(this);
    finish();
    if (self) {
        deleteLater();
    }
    return true;
}

void VJob::emitResult()
{
    QPointer<VJob> self(this);
    if (!finish()) {
        qCWarning(LUMO_COREADDONS) << "Ignoring a second result of the finished job" << this;
        return;
    }
    if (!self) {
        return;
    }
    Q_EMIT result(this);
    if (self) {
        deleteLater();
    }
}

bool VJob::finish()
{
    if (d->finished) {
        return false;
    }
    // Set before the signal, so that a receiver calling kill() or emitResult() finds the job
    // finished already.
    d->finished = true;
    Q_EMIT finished(this);
    return true;
}
