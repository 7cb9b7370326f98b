// SPDX-License-Identifier: LGPL-2.1-or-later
// One merge in a process of its own, as the command-line tool makes it: the process-wide
// person database on the given file merges two fresh contacts and the process ends.
//   bench_mergeonce <database> <pair number>
#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: bench_mergeonce <database> <pair number>" << Qt::endl;
        return 2;
    }
    PersonManager::instance(arguments.at(1));
    const QString pair = QStringLiteral("bench-process://") + arguments.at(2);
    return Orvel::mergeContacts({pair + QStringLiteral("/a"), pair + QStringLiteral("/b")}).isNull() ? 1 : 0;
}
