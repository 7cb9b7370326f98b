// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_SYNCCOMMAND_H
#define LUMOPEOPLE_SYNCCOMMAND_H

#include <LumoPeopleBackend/sourcesynchronization.h>

#include <QObject>
#include <QString>

/**
 * The sync command: synchronises every account of every data source that can synchronise
 * (see Orvel::SynchronizableSource) now, and prints per account what changed, or on
 * standard error why it failed.
 */
class SyncCommand : public QObject
{
    Q_OBJECT
public:
    explicit SyncCommand(QObject *parent = nullptr);
    ~SyncCommand() override;

    /** Starts the syncs; finished() follows from the event loop. */
    void run();

Q_SIGNALS:
    /** The exit status: Refused when no source can synchronise or an account failed. */
    void finished(int status);

private:
    void accountSynchronized(const Orvel::SourceSynchronization::Account &account);
    void sourceFinished();

    int m_running = 0; ///< the sources whose sync has not finished
    int m_accounts = 0;
    bool m_failed = false;
};

#endif
