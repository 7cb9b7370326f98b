// SPDX-License-Identifier: LGPL-2.1-or-later
#include "idresolver.h"

#include "personcatalog.h"
#include "toolerror.h"

#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/contactselection.h>
#include <LumoPeopleBackend/contacturimigration.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace
{
// Turns an ID into a person or contact URI by trying, in this order, a person URI, a contact URI
// as it stands, a file and an earlier form of a contact URI. A failure leaves its message in the
// resolver and yields a null string. The static contactsInvolved() goes the other way round, from
// IDs to the contacts they touch, and uses no catalog, so it can run before the persons load.
const QString s_fileScheme = QStringLiteral("file");
// "scheme:" as URIs start (RFC 3986); a path has none.
const QRegularExpression s_uriScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));

/** The URIs of the contacts the selecting data sources read from @p canonicalPath; false when one cannot tell. */
bool contactsInFile(const QString &canonicalPath, QStringList *uris)
{
    for (Orvel::BasePersonsDataSource *source : Orvel::PersonPluginManager::dataSourcePlugins()) {
        auto *const selection = qobject_cast<Orvel::ContactSelection *>(source);
        QStringList inFile;
        // A source without the ContactSelection interface is passed over and adds nothing. When a
        // later source cannot tell, the URIs of earlier ones are already in the list, so a caller
        // must not use it after false.
        if (selection && !selection->contactsInFile(canonicalPath, &inFile)) {
            return false;
        }
        *uris += inFile;
    }
    return true;
}
}

IdResolver::IdResolver(const PersonCatalog *catalog)
    : m_catalog(catalog)
{
}

void IdResolver::setAcceptStoredContacts(bool accept)
{
    m_acceptStoredContacts = accept;
}

QString IdResolver::resolve(const QString &id)
{
    PersonManager *const manager = PersonManager::instance();
    if (Orvel::isPersonUri(id)) {
        return manager->contactsForPersonUri(id).isEmpty() ? fail(QStringLiteral("no person %1").arg(quotedText(id))) : id;
    }
    // This test comes before the look at the scheme, so a listed contact is returned unchanged
    // whatever its URI looks like.
    if (m_catalog->hasContact(id) || (m_acceptStoredContacts && !manager->personUriForContact(id).isEmpty())) {
        return id;
    }
    const QRegularExpressionMatch scheme = s_uriScheme.match(id);
    // "./a:b.vcf" is a path, since a scheme cannot start with a dot.
    if (!scheme.hasMatch()) {
        return resolveFile(id, id);
    }
    if (scheme.captured(1) == s_fileScheme) {
        return resolveFile(id, QUrl(id).toLocalFile());
    }
    // A URI that an earlier version of its source printed, kept in a script or a note.
    const QString current = currentUriOf(id, scheme.captured(1));
    // The translated URI must itself be listed; otherwise the ID ends in the error below.
    if (!current.isNull() && m_catalog->hasContact(current)) {
        return current;
    }
    return fail(QStringLiteral("no contact %1: no data source lists it").arg(quotedText(id)));
}

bool IdResolver::contactsInvolved(const QStringList &ids, QStringList *uris)
{
    PersonManager *const manager = PersonManager::instance();
    QStringList named;
    for (const QString &id : ids) {
        const QRegularExpressionMatch scheme = s_uriScheme.match(id);
        if (Orvel::isPersonUri(id)) {
            named += manager->contactsForPersonUri(id);
        } else if (scheme.hasMatch() && scheme.captured(1) != s_fileScheme) {
            named.append(id);
        } else {
            // A path that is no file names no contact; resolve() says why.
            const QFileInfo info(scheme.hasMatch() ? QUrl(id).toLocalFile() : id);
            // The file test guards canonicalFilePath(), which is empty for a missing file. On
            // false the caller's list is still untouched, as the results so far are in a local
            // one.
            if (info.isFile() && !contactsInFile(info.canonicalFilePath(), &named)) {
                return false;
            }
        }
    }
    // The persons load after this: stored URIs of an earlier form become the URIs of now then.
    const auto withCurrentForms = [](const QStringList &contacts) {
        QStringList all = contacts;
        // The loop runs over the input, not the growing copy, so added URIs are not translated
        // again.
        for (const QString &uri : contacts) {
            const QString current = currentUriOf(uri, QUrl(uri, QUrl::TolerantMode).scheme());
            if (!current.isNull()) {
                all.append(current);
            }
        }
        return all;
    };
    // Translating before the lookup lets a person be found under either form of a URI; the second
    // pass below covers the contacts those persons bring in.
    const QStringList contacts = withCurrentForms(named);
    uris->clear();
    for (const QString &uri : contacts) {
        const QString person = manager->personUriForContact(uri);
        *uris += person.isEmpty() ? QStringList{uri} : manager->contactsForPersonUri(person);
        uris->append(uri);
    }
    *uris = withCurrentForms(*uris);
    // IDs A and B of one person with the contacts A and B collect A, B, A, A, B, B, which shrinks
    // to A, B.
    uris->removeDuplicates();
    return true;
}

QString IdResolver::currentUriOf(const QString &uri, const QString &scheme)
{
    // The scheme serves as the data source's identifier. The cast passes null through, so an
    // unknown source and one without migration end alike.
    const auto *const migration = qobject_cast<Orvel::ContactUriMigration *>(Orvel::PersonPluginManager::dataSource(scheme));
    return migration ? migration->currentContactUri(uri) : QString();
}

QString IdResolver::resolveFile(const QString &id, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return fail(QStringLiteral("no contact %1: no such file").arg(quotedText(id)));
    }
    if (info.isDir()) {
        return fail(QStringLiteral("no contact %1: it is a folder, not a vCard file").arg(quotedText(id)));
    }
    // Links and relative parts are resolved first, so different spellings of one file ask for the
    // same path.
    const QStringList uris = m_catalog->contactsInFile(info.canonicalFilePath());
    if (uris.isEmpty()) {
        return fail(QStringLiteral("no contact %1: no data source read a contact from that file").arg(quotedText(id)));
    }
    if (uris.size() > 1) {
        QStringList cards;
        for (const QString &uri : uris) {
            cards.append(QStringLiteral("%1 (%2)").arg(m_catalog->contactName(uri), uri));
        }
        return fail(QStringLiteral("%1 holds %2 cards; name one by its URI: %3").arg(quotedText(id)).arg(uris.size()).arg(cards.join(QStringLiteral(", "))));
    }
    return uris.first();
}

QString IdResolver::fail(const QString &message)
{
    // A later success does not clear this text, so it says something only after a null result.
    m_errorText = message;
    return QString();
}

QString IdResolver::errorText() const
{
    return m_errorText;
}
