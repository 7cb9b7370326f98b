// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef GENERATEDCARDS_H
#define GENERATEDCARDS_H

#include <QFile>
#include <QString>

/**
 * The generated address book of the benchmarks that read vCard files: one vCard 4.0 card
 * per file, in the collections "personal" and "work", every 33rd name given twice.
 */
namespace GeneratedCards
{
/** LUMO_BENCH_CARDS, or 100,000. */
inline int count()
{
    const int count = qEnvironmentVariableIntValue("LUMO_BENCH_CARDS");
    return count > 0 ? count : 100000;
}

/** The name of card @p number: every 33rd card repeats the name of the card before it. */
inline QString name(int number)
{
    const int person = number % 33 == 32 ? number - 1 : number;
    return QStringLiteral("Given%1 Family%2").arg(person).arg(person % 977);
}

/** The file of card @p number in the contact folder @p folder, the collections taking turns. */
inline QString path(const QString &folder, int number)
{
    return QStringLiteral("%1/%2/card-%3.vcf").arg(folder, number % 2 ? QStringLiteral("work") : QStringLiteral("personal")).arg(number);
}

/** Writes card @p number, named @p name, to @p path (its folder must exist); false when it cannot. */
inline bool write(const QString &path, int number, const QString &name)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QString text = QStringLiteral(
                             "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:00000000-0000-4000-8000-%1\r\nFN:%2\r\n"
                             "N:%3;%4;;;\r\nEMAIL;TYPE=home:person%5@example.org\r\nTEL;TYPE=cell:+1 555 %6\r\n"
                             "CATEGORIES:Friends\r\nNOTE:Met at the conference in %7.\r\nEND:VCARD\r\n")
                             .arg(number, 12, 10, QLatin1Char('0'))
                             .arg(name, name.section(QLatin1Char(' '), 1), name.section(QLatin1Char(' '), 0, 0))
                             .arg(number)
                             .arg(number % 10000, 4, 10, QLatin1Char('0'))
                             .arg(2000 + number % 25);
    return file.write(text.toUtf8()) > 0;
}
}

#endif
