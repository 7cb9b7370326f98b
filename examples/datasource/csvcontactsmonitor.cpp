// SPDX-License-Identifier: LGPL-2.1-or-later
#include "csvcontactsmonitor.h"

#include "csvcontact.h"
#include "csvlogging.h"

#include <QFile>
#include <QTimer>
#include <QUrl>

namespace
{
// Reads a CSV file once, in the constructor, into a map from contact URI to contact, which
// contacts() then returns as it stands. The outcome of that read is kept for the deferred signal,
// so a file that cannot be opened is announced as a failed fetch.
const QString s_uriPrefix = QStringLiteral("csv:");
const QChar s_separator = QLatin1Char(',');
const QChar s_comment = QLatin1Char('#');
}

CsvContactsMonitor::CsvContactsMonitor(const QString &path)
{
    const bool success = read(path);
    // Listeners connect after the monitor is made: the listing is announced from the event loop.
    QTimer::singleShot(0, this, [this, success] {
        emitInitialFetchComplete(success);
    });
}

QMap<QString, Orvel::AbstractContact::Ptr> CsvContactsMonitor::contacts()
{
    return m_contacts;
}

bool CsvContactsMonitor::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(LUMO_EXAMPLE_CSV) << "Cannot read the CSV file" << path << ":" << file.errorString();
        return false;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        // Skipped lines count too, so that the number in a warning matches the file.
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(s_comment)) {
            continue;
        }
        const QStringList fields = line.split(s_separator);
        // value() yields an empty text for a missing field: "7,Ann" gives the id 7, the name Ann
        // and neither address nor phone number.
        const QString id = fields.value(0).trimmed();
        const QString name = fields.value(1).trimmed();
        const QString uri = s_uriPrefix + QString::fromLatin1(QUrl::toPercentEncoding(id));
        // Of several lines with the same id the first one wins. The URI is compared in its encoded
        // form: the id "a b" becomes "csv:a%20b".
        if (id.isEmpty() || name.isEmpty() || m_contacts.contains(uri)) {
            qCWarning(LUMO_EXAMPLE_CSV) << "Line" << lineNumber << "of" << path << "is skipped: it needs an id of its own and a name";
            continue;
        }
        m_contacts.insert(uri, Orvel::AbstractContact::Ptr(new CsvContact(name, fields.value(2).trimmed(), fields.value(3).trimmed())));
    }
    return true;
}
