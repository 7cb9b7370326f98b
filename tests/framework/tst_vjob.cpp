// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoCoreAddons/vjob.h>

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace
{
// Tests how a VJob ends: by its own result, by being killed, or by being deleted in the middle of
// announcing its result. The small job here ends through finishNow(), either called directly or
// queued by start(), and answers kill requests with a fixed yes or no. The tests record the
// finished and result signals and follow the job through a QPointer, because a finished job
// deletes itself once deferred deletes are run.
class TestJob : public VJob
{
    Q_OBJECT
public:
    explicit TestJob(bool killable = false)
        : m_killable(killable)
    {
    }

    void start() override
    {
        // Queued, so start() returns before the job ends and the result comes from the event loop.
        QMetaObject::invokeMethod(this, &TestJob::finishNow, Qt::QueuedConnection);
    }

    void finishNow()
    {
        // Set before the result is emitted, so that receivers of both signals can already read it.
        setErrorText(QStringLiteral("done"));
        emitResult();
    }

    int killAttempts = 0;

protected:
    // The return value tells VJob whether the job really stopped; false lets it go on. The counter
    // shows whether kill() got this far.
    bool doKill() override
    {
        ++killAttempts;
        return m_killable;
    }

private:
    const bool m_killable;
};

/** Runs the deletions that deleteLater() scheduled. */
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}

class VJobTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void resultIsAnnouncedOnceInOrderAndTheJobDeletesItselfLater();
    void aSecondResultIsIgnored();
    void aJobDeletedByAFinishedReceiverEmitsNoResult();
    void kill_data();
    void kill();
};

void VJobTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void VJobTest::resultIsAnnouncedOnceInOrderAndTheJobDeletesItselfLater()
{
    auto *job = new TestJob;
    QPointer<TestJob> guard(job);
    QSignalSpy finishedSpy(job, &VJob::finished);
    QSignalSpy resultSpy(job, &VJob::result);
    QStringList events;
    connect(job, &VJob::finished, this, [&](VJob *finished) {
        // The guard is compared before errorText() is read, so a job deleted too early would be
        // recorded as "gone" instead of being accessed.
        events << QStringLiteral("finished %1").arg(guard == finished ? finished->errorText() : QStringLiteral("gone"));
    });
    connect(job, &VJob::result, this, [&](VJob *finished) {
        events << QStringLiteral("result %1").arg(guard == finished ? finished->errorText() : QStringLiteral("gone"));
    });

    job->start();
    // Nothing may be announced from within start() itself.
    QCOMPARE(resultSpy.count(), 0);
    // Delivers the queued work, which ends the job.
    QCoreApplication::processEvents();

    QCOMPARE(events, (QStringList{QStringLiteral("finished done"), QStringLiteral("result done")}));
    QCOMPARE(finishedSpy.count(), 1);
    QCOMPARE(resultSpy.count(), 1);
    QCOMPARE(finishedSpy.at(0).at(0).value<VJob *>(), job);
    QCOMPARE(resultSpy.at(0).at(0).value<VJob *>(), job);
    // The job outlives both signals, which allows the comparisons above, and goes only here.
    runDeferredDeletes();
    QVERIFY(guard.isNull());
}

void VJobTest::aSecondResultIsIgnored()
{
    auto *job = new TestJob;
    QPointer<TestJob> guard(job);
    QSignalSpy finishedSpy(job, &VJob::finished);
    QSignalSpy resultSpy(job, &VJob::result);

    job->finishNow();
    QVERIFY(!guard.isNull());
    // Must be registered before the call that prints the warning. The test also fails if the
    // warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Ignoring a second result of the finished job")));
    job->finishNow();

    QCOMPARE(finishedSpy.count(), 1);
    QCOMPARE(resultSpy.count(), 1);
    runDeferredDeletes();
    QVERIFY(guard.isNull());
}

void VJobTest::aJobDeletedByAFinishedReceiverEmitsNoResult()
{
    auto *job = new TestJob;
    QPointer<TestJob> guard(job);
    int results = 0;
    // Deletes the job while it is still emitting. VJob has to notice this before it goes on to the
    // result signal.
    connect(job, &VJob::finished, this, [](VJob *finished) { delete finished; });
    connect(job, &VJob::result, this, [&results] { ++results; });

    job->finishNow();

    QVERIFY(guard.isNull());
    QCOMPARE(results, 0);
}

void VJobTest::kill_data()
{
    QTest::addColumn<bool>("killable");
    QTest::addColumn<bool>("finishedBefore");
    QTest::addColumn<bool>("killed");
    QTest::addColumn<int>("killAttempts");
    QTest::addColumn<int>("finishedCount");
    QTest::addColumn<int>("resultCount");

    // A killed job still emits finished, so that observers can let go of it, but no result.
    QTest::newRow("a killable job finishes without result") << true << false << true << 1 << 1 << 0;
    QTest::newRow("a job that cannot be killed goes on") << false << false << false << 1 << 0 << 0;
    // The job has already ended, so kill() returns false without asking doKill().
    QTest::newRow("a finished job is not killed again") << true << true << false << 0 << 1 << 1;
}

void VJobTest::kill()
{
    QFETCH(bool, killable);
    QFETCH(bool, finishedBefore);
    QFETCH(bool, killed);
    QFETCH(int, killAttempts);
    QFETCH(int, finishedCount);
    QFETCH(int, resultCount);

    auto *job = new TestJob(killable);
    QPointer<TestJob> guard(job);
    QSignalSpy finishedSpy(job, &VJob::finished);
    QSignalSpy resultSpy(job, &VJob::result);
    if (finishedBefore) {
        job->finishNow();
    }

    QCOMPARE(job->kill(), killed);

    // The job can still be read here even if it was killed, because its deletion is deferred.
    QCOMPARE(job->killAttempts, killAttempts);
    QCOMPARE(finishedSpy.count(), finishedCount);
    QCOMPARE(resultSpy.count(), resultCount);
    runDeferredDeletes();
    // Only a job that has finished deletes itself. The one that refused to be killed is still
    // there and is deleted below; for the others the pointer is null and delete does nothing.
    QCOMPARE(guard.isNull(), finishedCount == 1);
    delete guard.data();
}

QTEST_GUILESS_MAIN(VJobTest)

#include "tst_vjob.moc"
