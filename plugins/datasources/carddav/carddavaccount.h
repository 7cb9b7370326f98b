// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVACCOUNT_H
#define CARDDAVACCOUNT_H

#include "carddavclient.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

/**
 * One CardDAV account, read from an INI file of the accounts folder; the account's name is
 * the file's base name.
 *
 * Keys: "url" (the server, or one address book), "user", and the password by
 * "passwordCommand" (a program and its arguments, run without a shell; the first line it
 * prints is the password) or else "password", accepted only from a file that its owner
 * alone can read; "caFile" names extra trusted certificates (PEM); "idleTimeout" and
 * "requestTimeout" are the seconds a request may wait for the server's next bytes and may
 * take in all (see CardDavClient).
 */
class CardDavAccount
{
public:
    QString name;
    QString file;
    QUrl url;
    QString user;
    QStringList passwordCommand; ///< empty when the password is in the file
    QString password;            ///< from the file; empty with a command
    QString caFile;
    int idleTimeout = CardDavClient::IdleTimeout;       ///< in ms
    int requestTimeout = CardDavClient::RequestTimeout; ///< in ms

    /** An account file that was refused. */
    struct Refusal {
        QString name;   ///< the file's base name
        QString reason; ///< which file, and why, for a message
    };

    /** LUMOPEOPLE_CARDDAV_CONFIG, else "lumopeople/carddav" in the configuration location. */
    static QString folder();
    /**
     * The sound accounts of @p folder, sorted by name; every refused file is warned about
     * and added to @p refused, and the other files not read are named in one warning.
     */
    static QVector<CardDavAccount> load(const QString &folder, QVector<Refusal> *refused = nullptr);
    /** The account of file @p path; an account without name, with @p problem set, when it is refused. */
    static CardDavAccount read(const QString &path, QString *problem);

    /** Whether @p url may be used: https, or http to this machine alone. */
    static bool isAllowedUrl(const QUrl &url);

    static const QLatin1String FolderVariable;

private:
    /** Warns of the files in @p folder that are no account files nor certificates of @p accounts. */
    static void warnOfIgnoredFiles(const QString &folder, const QVector<CardDavAccount> &accounts);
};

#endif
