#ifndef LUMOPEOPLE_SYNCCOMMAND_H
#define LUMOPEOPLE_SYNCCOMMAND_H

#include <QObject>
#include <QString>

/**
 * The sync command: synchronises every CardDAV account now and prints per account what
 * changed, or on standard error why it failed (an account whose file was refused fails too).
 *
 * The CardDAV source is a plugin; it is driven through its synchronize() slot and its
 * accountSynchronized(), addressBookRemoved() and synchronizationFinished() signals.
 */
class SyncCommand : public QObject
{
    Q_OBJECT
public:
    explicit SyncCommand(QObject *parent = nullptr);
    ~SyncCommand() override;

    /** Starts the sync; finished() follows from the event loop. */
    void run();

Q_SIGNALS:
    /** The exit status: Refused when the source is missing or an account failed. */
    void finished(int status);

private Q_SLOTS:
    void accountSynchronized(const QString &account, int added, int changed, int removed, const QString &error);
    void addressBookRemoved(const QString &account, const QString &addressBook, int contacts);
    void synchronizationFinished();

private:
    void finishLater(int status);

    int m_accounts = 0;
    bool m_failed = false;
};

#endif
