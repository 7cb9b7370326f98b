#include "remotesource.h"

#include "toolerror.h"

#include <LumoPeopleBackend/basepersonsdatasource.h>

#include <QEventLoop>
#include <QTimer>

namespace
{
const char s_synchronizeSlot[] = "synchronize";
const char s_synchronizeSignature[] = "synchronize()";
const QString s_failureSeparator = QStringLiteral("; ");
}

RemoteSource::RemoteSource(Orvel::BasePersonsDataSource *source, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_sourceId(source ? source->dataSourceId() : QString())
{
    // String-based: the tool does not link the plugins, it only knows their interface.
    m_remote = source && source->metaObject()->indexOfSlot(s_synchronizeSignature) >= 0
        && connect(source, SIGNAL(accountSynchronized(QString, int, int, int, QString)), this,
                   SLOT(accountSynchronized(QString, int, int, int, QString)))
        && connect(source, SIGNAL(synchronizationFinished()), this, SLOT(synchronizationFinished()))
        && connect(source, SIGNAL(changeAnswered(QString, QString)), this, SLOT(changeAnswered(QString, QString)));
}

RemoteSource::~RemoteSource() = default;

bool RemoteSource::synchronize()
{
    // A source of this machine has its contacts at hand.
    if (!m_remote) {
        return true;
    }
    m_synchronized = false;
    m_syncFailures.clear();
    QMetaObject::invokeMethod(m_source, s_synchronizeSlot);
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
    if (!m_remote) {
        return true;
    }
    if (!waitUntil([this] { return m_answered; })) {
        m_errorText = QStringLiteral("the server of the data source %1 did not answer within %2 seconds")
                          .arg(quotedText(m_sourceId))
                          .arg(TimeoutSeconds);
        return false;
    }
    m_answered = false;
    m_errorText = m_answerError;
    return m_answerError.isEmpty();
}

QString RemoteSource::errorText() const
{
    return m_errorText;
}

void RemoteSource::accountSynchronized(const QString &account, int, int, int, const QString &error)
{
    if (!error.isEmpty()) {
        m_syncFailures.append(QStringLiteral("the account %1 could not be synchronised: %2").arg(quotedText(account), error));
    }
}

void RemoteSource::synchronizationFinished()
{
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
    while (!done() && timeout.isActive()) {
        loop.exec();
    }
    return done();
}
