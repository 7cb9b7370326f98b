#ifndef LUMOPEOPLE_REMOTESOURCE_H
#define LUMOPEOPLE_REMOTESOURCE_H

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace Orvel
{
class BasePersonsDataSource;
}

/**
 * A data source that keeps its contacts on a server, as the CardDAV source does, driven
 * for one change: such a source connects by a sync (its synchronize() slot with the
 * accountSynchronized() and synchronizationFinished() signals) and tells by
 * changeAnswered() whether the server took a change. The tool runs without the sources'
 * periodic syncs, so it syncs the source itself before it changes something there, and
 * waits for the server's answer before it ends.
 *
 * Each wait runs the event loop until the source reports, for at most TimeoutSeconds. A
 * source without a synchronize() slot keeps its contacts here and needs none of this.
 */
class RemoteSource : public QObject
{
    Q_OBJECT
public:
    /** The data source @p source, which may be null. */
    explicit RemoteSource(Orvel::BasePersonsDataSource *source, QObject *parent = nullptr);
    ~RemoteSource() override;

    /**
     * Synchronises a remote source; false, with errorText() set, when the sync did not end
     * in time. The accounts whose sync failed are told by syncFailures(). A local source is
     * ready at once.
     */
    bool synchronize();
    /** Why the accounts that failed in the last sync failed, one text for all; empty when none did. */
    QString syncFailures() const;

    /**
     * Waits for the server's answer to the change just sent to a remote source; false,
     * with errorText() set, unless it took it. A local source has made its change already.
     */
    bool awaitAnswer();

    QString errorText() const;

    /** The longest wait for a sync or an answer; a request that makes no progress fails sooner. */
    static constexpr int TimeoutSeconds = 300;

Q_SIGNALS:
    /** The source reported something the wait may be over with. */
    void reported();

private Q_SLOTS:
    void accountSynchronized(const QString &account, int added, int changed, int removed, const QString &error);
    void synchronizationFinished();
    void changeAnswered(const QString &account, const QString &error);

private:
    /** Runs the event loop until @p done says so or the time is up; what @p done says then. */
    template<typename Done>
    bool waitUntil(Done done);

    QPointer<Orvel::BasePersonsDataSource> const m_source;
    QString const m_sourceId; ///< for the messages
    bool m_remote = false;
    bool m_synchronized = false;
    QStringList m_syncFailures;
    bool m_answered = false;
    QString m_answerError;
    QString m_errorText;
};

#endif
