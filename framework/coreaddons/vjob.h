// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_VJOB_H
#define LUMO_VJOB_H

#include <LumoCoreAddons/lumocoreaddons_export.h>

#include <QObject>
#include <QString>

#include <memory>

class VJobPrivate;

/**
 * Base of an asynchronous piece of work.
 *
 * A subclass implements start(), which returns at once and schedules the work; when the
 * work is done the subclass calls emitResult(). Receivers of finished() and result() may
 * still use the job; it deletes itself later, once control is back in the event loop.
 */
class LUMOCOREADDONS_EXPORT VJob : public QObject
{
    Q_OBJECT
public:
    explicit VJob(QObject *parent = nullptr);
    ~VJob() override;

    /** Starts the work. Returns at once; the end of the work is announced by result(). */
    virtual void start() = 0;

protected:
    // The virtuals are declared in this order on purpose: it is the job's vtable layout.

    /** Stops the work; returns whether it could. The base cannot kill. */
    virtual bool doKill();
    /** Pauses the work; returns whether it could. The base cannot suspend. */
    virtual bool doSuspend();
    /** Resumes paused work; returns whether it could. The base cannot resume. */
    virtual bool doResume();

public:
    /** A message for the user describing the error; by default errorText(). */
    virtual QString errorString() const;

    /** The error code, 0 when the job succeeded. */
    int error() const;
    /** The error text set by the job, empty when none was set. */
    QString errorText() const;

    /**
     * Aborts the job through doKill(). On success the job emits finished() but not
     * result(), and deletes itself later. Returns false when doKill() failed or the job
     * had already finished.
     */
    bool kill();

Q_SIGNALS:
    /** The job has ended, successfully, with an error or killed. */
    void finished(VJob *job);
    /** The job has ended on its own; error() tells whether it succeeded. */
    void result(VJob *job);

protected:
    void setError(int errorCode);
    void setErrorText(const QString &errorText);

    /**
     * Ends the job: emits finished() then result(), both synchronously, and schedules the
     * job's deletion. Only the first call of a job's life has an effect.
     */
    void emitResult();

private:
    /** Marks the job finished and emits finished(); false when it was finished already. */
    bool finish();

    std::unique_ptr<VJobPrivate> const d;
};

#endif
