// SPDX-License-Identifier: LGPL-2.1-or-later
#include "remotesource.h"

#include "toolerror.h"

#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/synchronizablesource.h>

#include <QEventLoop>
#include <QTimer>

namespace
{
// Makes the signals of a synchronising data source look like blocking calls. synchronize() and
// awaitAnswer() wait in waitUntil() on a local event loop, while the slots set m_synchronized or
// m_answered and emit reported() to wake it. synchronize() has to run before a change is sent, as
// it makes the connection through which awaitAnswer() learns of the answer.
const QString s_failureSeparator = QStringLiteral("; ");
}

RemoteSource::RemoteSource(Orvel::BasePersonsDataSource *source, QObject *parent)
    : QObject(parent)
    , m_source(qobject_cast<Orvel::SynchronizableSource *>(source))
    , m_sourceId(source ? source->dataSourceId() : QString())
{
}

RemoteSource::~RemoteSource() = default;

// True means that the sync ended, not that each account succeeded; syncFailures() holds the
// accounts that failed.
bool RemoteSource::synchronize()
{
    // A source of this machine has its contacts at hand.
    if (!m_source || !m_source->canSynchronize()) {
        return true;
    }
    m_synchronized = false;
    m_syncFailures.clear();
    const Orvel::SourceSynchronization *const sync = m_source->synchronize();
    connect(sync, &Orvel::SourceSynchronization::accountSynchronized, this, &RemoteSource::accountSynchronized);
    connect(sync, &Orvel::SourceSynchronization::finished, this, &RemoteSource::synchronizationFinished);
    // Every change goes after a sync, which has connected the accounts that answer it.
    if (!m_answering) {
        // Connected once and kept: a second connection to the same object would run
        // changeAnswered() twice for one answer.
        m_answering = true;
        connect(sync, &Orvel::SourceSynchronization::changeAnswered, this, &RemoteSource::changeAnswered);
    }
    if (!waitUntil([this] { return m_synchronized; })) {
        m_errorText = QStringLiteral("the data source %1 did not finish synchronising within %2 seconds")
                          .arg(quotedText(m_sourceId))
                          .arg(TimeoutSeconds);
        return false;
    }
    return true;
}

QString RemoteSource::syncFailures() const
{
    return m_syncFailures.join(s_failureSeparator);
}

bool RemoteSource::awaitAnswer()
{
    // Without an earlier sync that was really started, as with a local source, there is no answer
    // to wait for.
    if (!m_answering) {
        return true;
    }
    if (!waitUntil([this] { return m_answered; })) {
        m_errorText = QStringLiteral("the server of the data source %1 did not answer within %2 seconds")
                          .arg(quotedText(m_sourceId))
                          .arg(TimeoutSeconds);
        return false;
    }
    // Uses up the answer, so that the next change waits for its own. One that came before this
    // call is not lost, since the flag was already set and the wait ended at once.
    m_answered = false;
    m_errorText = m_answerError;
    return m_answerError.isEmpty();
}

QString RemoteSource::errorText() const
{
    return m_errorText;
}

void RemoteSource::accountSynchronized(const Orvel::SourceSynchronization::Account &account)
{
    if (!account.error.isEmpty()) {
        m_syncFailures.append(QStringLiteral("the account %1 could not be synchronised: %2").arg(quotedText(account.name), account.error));
    }
}

void RemoteSource::synchronizationFinished()
{
    // The source goes on reporting the syncs asked for later.
    const auto *const sync = static_cast<const Orvel::SourceSynchronization *>(sender());
    // sender() is only valid while a signal is calling this slot, so this must not be called
    // directly. Later syncs connect both signals anew.
    disconnect(sync, &Orvel::SourceSynchronization::accountSynchronized, this, &RemoteSource::accountSynchronized);
    disconnect(sync, &Orvel::SourceSynchronization::finished, this, &RemoteSource::synchronizationFinished);
    m_synchronized = true;
    Q_EMIT reported();
}

void RemoteSource::changeAnswered(const QString &account, const QString &error)
{
    m_answered = true;
    m_answerError = error.isEmpty() ? QString() : QStringLiteral("the account %1 refused the change: %2").arg(quotedText(account), error);
    Q_EMIT reported();
}

template<typename Done>
bool RemoteSource::waitUntil(Done done)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &RemoteSource::reported, &loop, &QEventLoop::quit);
    timeout.start(TimeoutSeconds * 1000);
    // reported() also wakes the loop for the other kind of report, hence the new check of done()
    // each time. The timer is not restarted, so the limit covers the whole wait, and it turns
    // inactive once it has fired. Other events of the thread are handled meanwhile.
    while (!done() && timeout.isActive()) {
        loop.exec();
    }
    return done();
}
