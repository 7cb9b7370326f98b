// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDTESTFILES_H
#define VCARDTESTFILES_H

#include <QByteArray>
#include <QString>

/** Writing the vCard files the tests read. */
class VCardTestFiles
{
public:
    /** A vCard 3.0 card with CRLF line ends; no UID line when @p uid is empty. */
    static QByteArray card(const QString &name, const QString &uid = QString());
    /** Writes @p data to @p path, creating its folder; false on failure. */
    static bool write(const QString &path, const QByteArray &data);
    static QByteArray read(const QString &path);
};

#endif
