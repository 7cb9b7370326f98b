#include "synccommand.h"

#include "terminaltext.h"
#include "toolerror.h"

#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>

namespace
{
const QString s_sourceId = QStringLiteral("carddav");
const char s_synchronizeSlot[] = "synchronize";
}

SyncCommand::SyncCommand(QObject *parent)
    : QObject(parent)
{
}

SyncCommand::~SyncCommand() = default;

void SyncCommand::run()
{
    QObject *source = Orvel::PersonPluginManager::dataSource(s_sourceId);
    // String-based: the tool does not link the plugin, it only knows its interface.
    if (!source
        || !connect(source, SIGNAL(accountSynchronized(QString, int, int, int, QString)), this,
                    SLOT(accountSynchronized(QString, int, int, int, QString)))
        || !connect(source, SIGNAL(addressBookRemoved(QString, QString, int)), this,
                    SLOT(addressBookRemoved(QString, QString, int)))
        || !connect(source, SIGNAL(synchronizationFinished()), this, SLOT(synchronizationFinished()))
        || !QMetaObject::invokeMethod(source, s_synchronizeSlot)) {
        reportError(ExitStatus::Refused, QStringLiteral("the CardDAV data source is not installed"));
        finishLater(int(ExitStatus::Refused));
    }
}

void SyncCommand::accountSynchronized(const QString &account, int added, int changed, int removed,
                                      const QString &error)
{
    ++m_accounts;
    if (!error.isEmpty()) {
        m_failed = true;
        reportError(ExitStatus::Refused,
                    QStringLiteral("the account %1 could not be synchronised: %2").arg(quotedText(account), error));
        return;
    }
    writeOutput(QStringLiteral("%1: %2 added, %3 changed, %4 removed\n").arg(TerminalText::escaped(account)).arg(added).arg(changed).arg(removed));
}

void SyncCommand::addressBookRemoved(const QString &account, const QString &addressBook, int contacts)
{
    // The account's line counts these contacts among the removed; this tells where they went.
    reportNote(QStringLiteral("the address book %1 of the account %2 is gone from the server: %3 removed")
                   .arg(quotedText(addressBook), quotedText(account),
                        contacts == 1 ? QStringLiteral("1 contact") : QStringLiteral("%1 contacts").arg(contacts)));
}

void SyncCommand::synchronizationFinished()
{
    disconnect(sender(), nullptr, this, nullptr);
    if (m_accounts == 0) {
        reportNote(QStringLiteral("no CardDAV account to synchronise"));
    }
    Q_EMIT finished(int(m_failed ? ExitStatus::Refused : ExitStatus::Success));
}

void SyncCommand::finishLater(int status)
{
    QMetaObject::invokeMethod(this, [this, status] { Q_EMIT finished(status); }, Qt::QueuedConnection);
}
