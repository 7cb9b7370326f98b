// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardtestfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Composes vCard text in memory and moves raw bytes to and from disk without any text conversion,
// so that tests can store a card and compare it byte for byte.
QByteArray VCardTestFiles::card(const QString &name, const QString &uid)
{
    QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    if (!uid.isEmpty()) {
        text += "UID:" + uid.toUtf8() + "\r\n";
    }
    text += "FN:" + name.toUtf8() + "\r\nEMAIL;TYPE=home:" + name.toLower().toUtf8().replace(' ', '.')
        + "@example.org\r\nX-KEEP-ME;x-param=\"a,b\":kept as it is\r\nEND:VCARD\r\n";
    return text;
}

bool VCardTestFiles::write(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // The folder has to exist before the file is opened, as opening does not create it. A short
    // write counts as failure.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(data) == data.size();
}

QByteArray VCardTestFiles::read(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
