#include "global.h"

#include "personmanager.h"

QString Orvel::mergeContacts(const QStringList &ids)
{
    return PersonManager::instance()->mergeContacts(ids);
}

bool Orvel::unmergeContact(const QString &id)
{
    return PersonManager::instance()->unmergeContact(id);
}

QString Orvel::iconNameForPresenceString(const QString &presence)
{
    if (presence == QLatin1String("available")) {
        return QStringLiteral("user-online");
    }
    if (presence == QLatin1String("away")) {
        return QStringLiteral("user-away");
    }
    if (presence == QLatin1String("busy") || presence == QLatin1String("dnd")) {
        return QStringLiteral("user-busy");
    }
    if (presence == QLatin1String("xa")) {
        return QStringLiteral("user-away-extended");
    }
    if (presence == QLatin1String("hidden")) {
        return QStringLiteral("user-invisible");
    }
    return QStringLiteral("user-offline");
}

int Orvel::presenceSortPriority(const QString &presence)
{
    if (presence == QLatin1String("available")) {
        return 0;
    }
    if (presence == QLatin1String("busy") || presence == QLatin1String("dnd")) {
        return 1;
    }
    if (presence == QLatin1String("hidden")) {
        return 2;
    }
    if (presence == QLatin1String("away")) {
        return 3;
    }
    if (presence == QLatin1String("xa")) {
        return 4;
    }
    if (presence == QLatin1String("unknown")) {
        return 5;
    }
    if (presence == QLatin1String("offline")) {
        return 6;
    }
    return 7;
}
