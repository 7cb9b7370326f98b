// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_REMOTESOURCE_H
#define LUMOPEOPLE_REMOTESOURCE_H

#include <LumoPeopleBackend/sourcesynchronization.h>

#include <QObject>
#include <QStringList>

namespace Orvel
{
class BasePersonsDataSource;
class SynchronizableSource;
}

/**
 * A data source that keeps its contacts on a server, driven for one change: such a source
 * synchronises on request (Orvel::SynchronizableSource), which connects its accounts, and
 * tells through its synchronisations whether the server took a change. The tool runs
 * one-shot sources, without periodic syncs, so it syncs the source itself before it
 * changes something there, and waits for the server's answer before it ends.
 *
 * Each wait runs the event loop until the source reports, for at most TimeoutSeconds. A
 * source that cannot synchronise keeps its contacts here and needs none of this.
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

private:
    void accountSynchronized(const Orvel::SourceSynchronization::Account &account);
    void synchronizationFinished();
    void changeAnswered(const QString &account, const QString &error);

    /** Runs the event loop until @p done says so or the time is up; what @p done says then. */
    template<typename Done>
    bool waitUntil(Done done);

    Orvel::SynchronizableSource *const m_source; ///< null for a source of this machine
    QString const m_sourceId; ///< for the messages
    bool m_answering = false; ///< whether a change goes to a server, which answers it
    bool m_synchronized = false;
    QStringList m_syncFailures;
    bool m_answered = false;
    QString m_answerError;
    QString m_errorText;
};

#endif
