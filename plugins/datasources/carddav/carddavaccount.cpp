// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavaccount.h"

#include "carddavlogging.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

// Turns the INI files of one folder into accounts and refuses those that fail a check. load()
// passes each account file it lists to read(), which checks the values in turn and sets the name
// only after the last check, so an account with an empty name is a refused one. Refusals go to the
// log and, if asked for, to the caller. isAllowedUrl() decides which URLs read() accepts, and
// nothing is kept between calls.
const QLatin1String CardDavAccount::FolderVariable("LUMOPEOPLE_CARDDAV_CONFIG");

namespace
{
const QLatin1String SubFolder("lumopeople/carddav");
const QLatin1String FilePattern("*.conf");
const QLatin1String UrlKey("url");
const QLatin1String UserKey("user");
const QLatin1String PasswordCommandKey("passwordCommand");
const QLatin1String PasswordKey("password");
const QLatin1String CaFileKey("caFile");
const QLatin1String IdleTimeoutKey("idleTimeout");
const QLatin1String RequestTimeoutKey("requestTimeout");
// One day, 86400 s, is 86,400,000 ms, which fits an int; from about 2,147,484 s on, the product in
// readTimeout() would not.
constexpr double MaxTimeoutSeconds = 24 * 60 * 60;
const QLatin1String HttpsScheme("https");
const QLatin1String HttpScheme("http");
const QLatin1String LocalHost("localhost");

/** A command as the file holds it: one text split as a command line is, or a list (commas in INI). */
QStringList commandOf(const QVariant &value)
{
    if (value.userType() == QMetaType::QStringList) {
        return value.toStringList();
    }
    // An absent key gives an empty text and so an empty list, which stands for "no command". "pass
    // show dav" becomes the program and two arguments.
    return QProcess::splitCommand(value.toString());
}

/**
 * Reads the seconds of @p key into @p milliseconds, which stay as they are without the key;
 * false with @p problem set when they are no sound number.
 */
bool readTimeout(const QSettings &settings, QLatin1String key, int *milliseconds, QString *problem)
{
    if (!settings.contains(key)) {
        return true;
    }
    bool ok = false;
    const double seconds = settings.value(key).toDouble(&ok);
    // Fractions are allowed: 1.5 gives 1500 ms. A value such as 0.0004 rounds to 0 ms and is
    // raised to 1, so a timeout read here is never 0.
    if (!ok || seconds <= 0 || seconds > MaxTimeoutSeconds) {
        *problem = QStringLiteral("\"%1\" must be a number of seconds above 0").arg(key);
        return false;
    }
    *milliseconds = qMax(1, qRound(seconds * 1000));
    return true;
}
}

QString CardDavAccount::folder()
{
    const QString configured = qEnvironmentVariable(FolderVariable.data());
    if (!configured.isEmpty()) {
        return configured;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + SubFolder;
}

QVector<CardDavAccount> CardDavAccount::load(const QString &folder, QVector<Refusal> *refused)
{
    QVector<CardDavAccount> accounts;
    const QFileInfoList files = QDir(folder).entryInfoList({FilePattern}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &info : files) {
        QString problem;
        const CardDavAccount account = read(info.filePath(), &problem);
        if (account.name.isEmpty()) {
            qCWarning(LUMO_PEOPLE_CARDDAV).noquote() << QStringLiteral("CardDAV account file \"%1\" refused: %2")
                                                            .arg(info.filePath(), problem);
            if (refused) {
                refused->append({info.completeBaseName(),
                                 QStringLiteral("its file \"%1\" is refused: %2").arg(info.filePath(), problem)});
            }
            continue;
        }
        accounts.append(account);
    }
    warnOfIgnoredFiles(folder, accounts);
    return accounts;
}

void CardDavAccount::warnOfIgnoredFiles(const QString &folder, const QVector<CardDavAccount> &accounts)
{
    // A "work.ini" beside the accounts would otherwise be missed without a word; the
    // certificates that accounts name are read, as theirs.
    const QDir dir(folder);
    QStringList ignored;
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // The paths are compared as text, which works because read() makes a relative caFile
        // absolute: "ca.pem" named in /x/work.conf is "/x/ca.pem" on both sides.
        const bool named = std::any_of(accounts.cbegin(), accounts.cend(), [&](const CardDavAccount &account) {
            return account.caFile == dir.absoluteFilePath(name);
        });
        if (!QDir::match(FilePattern, name) && !named) {
            ignored.append(name);
        }
    }
    if (!ignored.isEmpty()) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote() << QStringLiteral("CardDAV account folder \"%1\": not read, as account files end in \".conf\": \"%2\"")
                                                        .arg(folder, ignored.join(QLatin1String("\", \"")));
    }
}

CardDavAccount CardDavAccount::read(const QString &path, QString *problem)
{
    QSettings settings(path, QSettings::IniFormat);
    // A missing file is no error to QSettings: it reads as empty and is refused below for its
    // missing "url".
    if (settings.status() != QSettings::NoError) {
        *problem = QStringLiteral("it cannot be read as an INI file");
        return {};
    }
    CardDavAccount account;
    account.file = path;
    account.url = QUrl(settings.value(UrlKey).toString(), QUrl::StrictMode);
    account.user = settings.value(UserKey).toString();
    account.passwordCommand = commandOf(settings.value(PasswordCommandKey));
    account.caFile = settings.value(CaFileKey).toString();
    // The host is checked apart, as a relative reference such as "dav/work" is a valid QUrl
    // without one.
    if (!account.url.isValid() || account.url.host().isEmpty()) {
        *problem = QStringLiteral("\"url\" is missing or not a valid URL");
        return {};
    }
    if (!isAllowedUrl(account.url)) {
        *problem = QStringLiteral("\"url\" must use https (plain http only for this machine)");
        return {};
    }
    if (!readTimeout(settings, IdleTimeoutKey, &account.idleTimeout, problem)
        || !readTimeout(settings, RequestTimeoutKey, &account.requestTimeout, problem)) {
        return {};
    }
    // "password" counts only without a command, so a file that has both is not held to the
    // permission check. A file with neither is accepted, with an empty password.
    if (account.passwordCommand.isEmpty() && settings.contains(PasswordKey)) {
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther
            | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        // Write bits count like read bits: modes 0640 and 0620 are both refused, 0600 passes.
        if (QFileInfo(path).permissions() & others) {
            *problem = QStringLiteral("it holds a password but others can read it; make it readable by its "
                                      "owner alone (chmod 600) or use \"passwordCommand\"");
            return {};
        }
        account.password = settings.value(PasswordKey).toString();
    }
    // Relative paths start at the account file's folder, not at the working directory. An empty
    // caFile has to stay empty, as it stands for no extra certificates, and QDir takes it for a
    // relative path.
    if (!account.caFile.isEmpty() && QDir::isRelativePath(account.caFile)) {
        account.caFile = QFileInfo(path).dir().absoluteFilePath(account.caFile);
    }
    account.name = QFileInfo(path).completeBaseName();
    return account;
}

bool CardDavAccount::isAllowedUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == HttpsScheme) {
        return true;
    }
    if (scheme != HttpScheme) {
        return false;
    }
    const QString host = url.host().toLower();
    return host == LocalHost || QHostAddress(host).isLoopback();
}
