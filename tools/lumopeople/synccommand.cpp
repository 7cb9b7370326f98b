// SPDX-License-Identifier: LGPL-2.1-or-later
#include "synccommand.h"

#include "terminaltext.h"
#include "toolerror.h"

#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/synchronizablesource.h>

// Starts a sync in each data source that can synchronise and counts them in m_running. Each
// account's result is printed as it arrives, and the last source to finish emits finished() with
// the status gathered in m_failed. The object must therefore live on in a running event loop after
// run() returns.
SyncCommand::SyncCommand(QObject *parent)
    : QObject(parent)
{
}

SyncCommand::~SyncCommand() = default;

void SyncCommand::run()
{
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : sources) {
        auto *const synchronizable = qobject_cast<Orvel::SynchronizableSource *>(source);
        if (!synchronizable || !synchronizable->canSynchronize()) {
            continue;
        }
        // The signals are connected only after the sync was requested, so this relies on sources
        // reporting later, from the event loop.
        const Orvel::SourceSynchronization *const sync = synchronizable->synchronize();
        connect(sync, &Orvel::SourceSynchronization::accountSynchronized, this, &SyncCommand::accountSynchronized);
        connect(sync, &Orvel::SourceSynchronization::finished, this, &SyncCommand::sourceFinished);
        ++m_running;
    }
    if (m_running == 0) {
        reportError(ExitStatus::Refused, QStringLiteral("no data source that can synchronise is installed"));
        // The signal is queued so that it arrives once the event loop runs, as after a real sync,
        // and not inside this call.
        QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(int(ExitStatus::Refused)); }, Qt::QueuedConnection);
    }
}

void SyncCommand::accountSynchronized(const Orvel::SourceSynchronization::Account &account)
{
    ++m_accounts;
    // The account's line counts these contacts among the removed; this tells where they went.
    for (const Orvel::SourceSynchronization::GoneCollection &gone : account.goneCollections) {
        reportNote(QStringLiteral("the address book %1 of the account %2 is gone from the server: %3 removed")
                       .arg(quotedText(gone.name), quotedText(account.name),
                            gone.contacts == 1 ? QStringLiteral("1 contact") : QStringLiteral("%1 contacts").arg(gone.contacts)));
    }
    if (!account.error.isEmpty()) {
        // One failed account decides the final status, but the other accounts still sync and print
        // their lines.
        m_failed = true;
        reportError(ExitStatus::Refused,
                    QStringLiteral("the account %1 could not be synchronised: %2").arg(quotedText(account.name), account.error));
        return;
    }
    // The name is escaped here because writeOutput() writes text as it is, while the error and
    // note functions escape their messages themselves.
    writeOutput(QStringLiteral("%1: %2 added, %3 changed, %4 removed\n")
                    .arg(TerminalText::escaped(account.name))
                    .arg(account.added)
                    .arg(account.changed)
                    .arg(account.removed));
}

void SyncCommand::sourceFinished()
{
    // The source goes on reporting the syncs asked for later.
    disconnect(sender(), nullptr, this, nullptr);
    // With three sources the count goes 2, 1, 0, and only the last goes on to report the end.
    if (--m_running > 0) {
        return;
    }
    if (m_accounts == 0) {
        reportNote(QStringLiteral("no account to synchronise"));
    }
    Q_EMIT finished(int(m_failed ? ExitStatus::Refused : ExitStatus::Success));
}
