// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_SOURCESYNCHRONIZATION_H
#define ORVEL_SOURCESYNCHRONIZATION_H

#include <LumoPeopleBackend/lumopeoplebackend_export.h>

#include <QObject>
#include <QString>
#include <QVector>

namespace Orvel
{
/**
 * The synchronisations of a data source that a program asks for (see SynchronizableSource):
 * what each sync did in an account of the source, and when every sync asked for is over.
 * The source owns it, as long as the source lives.
 *
 * The source reports through report() and finish(); the signals follow from the event
 * loop, so a program that connects right after asking misses none of them.
 */
class LUMOPEOPLEBACKEND_EXPORT SourceSynchronization : public QObject
{
    Q_OBJECT
public:
    /** A collection of an account (an address book on a server) found gone, with the contacts it held. */
    struct GoneCollection {
        QString name;
        int contacts = 0;
    };
    /** What one account's sync did; a non-empty error says why it failed. */
    struct Account {
        QString name;
        int added = 0;
        int changed = 0;
        int removed = 0; ///< the contacts of goneCollections among them
        QString error;
        QVector<GoneCollection> goneCollections;
    };

    explicit SourceSynchronization(QObject *parent = nullptr);
    ~SourceSynchronization() override;

    /** For the source: @p account has synchronised, or failed to. */
    void report(const Account &account);
    /** For the source: every sync asked for has ended. */
    void finish();
    /** For the source: the server of @p account took a change sent to it, or refused it for @p error. */
    void answerChange(const QString &account, const QString &error);

Q_SIGNALS:
    /** One account has synchronised, or failed to when its error is not empty; once per sync of an account. */
    void accountSynchronized(const Orvel::SourceSynchronization::Account &account);
    /** Every sync asked for until now has been reported. */
    void finished();
    /** The server of @p account answered a change of a contact: took it when @p error is empty. */
    void changeAnswered(const QString &account, const QString &error);
};
}

Q_DECLARE_METATYPE(Orvel::SourceSynchronization::Account)

#endif
