#include "storecommands.h"

#include "toolerror.h"

#include <global.h>
#include <personmanager.h>
#include <personpluginmanager.h>

#include <QVariantMap>

static const QString s_personUriPrefix = QStringLiteral("orvel://");
static const QString s_listKeyPrefix = QStringLiteral("all-");

int StoreCommands::merge(const QStringList &ids)
{
    PersonManager *const manager = PersonManager::instance();
    // The database refuses a contact that already belongs to a person; naming that person
    // tells the user what to merge instead.
    for (const QString &id : ids) {
        if (id.startsWith(s_personUriPrefix)) {
            continue;
        }
        const QString owner = manager->personUriForContact(id);
        if (!owner.isEmpty()) {
            return reportError(ExitStatus::Refused,
                               QStringLiteral("contact \"%1\" already belongs to person \"%2\"; merge \"%2\" instead").arg(id, owner));
        }
    }
    const QString personUri = Orvel::mergeContacts(ids);
    if (personUri.isNull()) {
        return reportError(ExitStatus::Refused, QStringLiteral("the person database refused to merge \"%1\"").arg(ids.join(QStringLiteral("\" \""))));
    }
    writeOutput(personUri + QLatin1Char('\n'));
    return int(ExitStatus::Success);
}

int StoreCommands::unmerge(const QString &id)
{
    PersonManager *const manager = PersonManager::instance();
    // The library accepts an identifier stored nowhere as already unmerged; a user who
    // typed one should hear that nothing happened.
    const bool stored = id.startsWith(s_personUriPrefix) ? !manager->contactsForPersonUri(id).isEmpty()
                                                         : !manager->personUriForContact(id).isEmpty();
    if (!stored) {
        return reportError(ExitStatus::Refused, QStringLiteral("\"%1\" is not a merged person nor a contact of one").arg(id));
    }
    if (!Orvel::unmergeContact(id)) {
        return reportError(ExitStatus::Refused, QStringLiteral("the person database refused to unmerge \"%1\"").arg(id));
    }
    return int(ExitStatus::Success);
}

int StoreCommands::add(const QStringList &assignments)
{
    QVariantMap properties;
    for (const QString &assignment : assignments) {
        const int equals = assignment.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            return reportError(ExitStatus::BadUsage, QStringLiteral("\"%1\" is not NAME=VALUE").arg(assignment));
        }
        const QString key = assignment.left(equals);
        const QString value = assignment.mid(equals + 1);
        if (key.startsWith(s_listKeyPrefix)) {
            properties[key] = properties.value(key).toStringList() << value;
        } else if (properties.contains(key)) {
            return reportError(ExitStatus::BadUsage, QStringLiteral("property \"%1\" given twice").arg(key));
        } else {
            properties.insert(key, value);
        }
    }
    // Adding asks only the sources already loaded; listing them loads the plugins.
    Orvel::PersonPluginManager::dataSourcePlugins();
    if (!Orvel::PersonPluginManager::addContact(properties)) {
        return reportError(ExitStatus::Refused, QStringLiteral("no editable data source created the contact"));
    }
    return int(ExitStatus::Success);
}

int StoreCommands::remove(const QString &uri)
{
    // Like adding, deleting asks only the sources already loaded.
    Orvel::PersonPluginManager::dataSourcePlugins();
    if (!Orvel::PersonPluginManager::deleteContact(uri)) {
        return reportError(ExitStatus::Refused, QStringLiteral("no data source deleted contact \"%1\"").arg(uri));
    }
    return int(ExitStatus::Success);
}
