#include "matchessolver.h"

#include "corelogging.h"
#include "personmanager.h"
#include "personsmodel.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

using namespace Orvel;

namespace
{
const char mergeFailedWarning[] = "error: failing to merge contacts: ";
const char vanishedRowNote[] = "skipping a match whose row has left the model";

// Persons joined by the matches, as disjoint sets with the members in order of arrival.
class PersonGroups
{
public:
    void link(const QString &a, const QString &b)
    {
        const int rootA = find(indexOf(a));
        const int rootB = find(indexOf(b));
        if (rootA != rootB) {
            // The root that arrived first stays root; it does not change the order of members.
            m_parent[qMax(rootA, rootB)] = qMin(rootA, rootB);
        }
    }

    // The groups of two or more members, in the order of their first member.
    QVector<QStringList> groups()
    {
        QHash<int, int> groupOfRoot;
        QVector<QStringList> result;
        for (int member = 0; member < m_uris.size(); ++member) {
            const int root = find(member);
            auto it = groupOfRoot.constFind(root);
            if (it == groupOfRoot.constEnd()) {
                it = groupOfRoot.insert(root, result.size());
                result.append(QStringList());
            }
            result[*it].append(m_uris.at(member));
        }
        result.erase(std::remove_if(result.begin(), result.end(),
                                    [](const QStringList &group) {
                                        return group.size() < 2;
                                    }),
                     result.end());
        return result;
    }

private:
    int indexOf(const QString &uri)
    {
        const auto it = m_indexes.constFind(uri);
        if (it != m_indexes.constEnd()) {
            return *it;
        }
        const int index = m_uris.size();
        m_indexes.insert(uri, index);
        m_uris.append(uri);
        m_parent.append(index);
        return index;
    }

    int find(int member)
    {
        while (m_parent.at(member) != member) {
            // Path halving keeps the chains short.
            m_parent[member] = m_parent.at(m_parent.at(member));
            member = m_parent.at(member);
        }
        return member;
    }

    QHash<QString, int> m_indexes;
    QStringList m_uris;
    QVector<int> m_parent;
};
}

class Orvel::MatchesSolverPrivate
{
public:
    explicit MatchesSolverPrivate(const QList<Match> &matches)
        : matches(matches)
    {
    }
    Q_DISABLE_COPY(MatchesSolverPrivate)

    const QList<Match> matches;
};

// The rows are read through the matches' own persistent indexes, which follow their model.
MatchesSolver::MatchesSolver(const QList<Match> &matches, PersonsModel * /*model*/, QObject *parent)
    : VJob(parent)
    , d(new MatchesSolverPrivate(matches))
{
}

MatchesSolver::~MatchesSolver() = default;

void MatchesSolver::start()
{
    QMetaObject::invokeMethod(this, &MatchesSolver::startMatching, Qt::QueuedConnection);
}

void MatchesSolver::startMatching()
{
    PersonGroups persons;
    for (const Match &match : d->matches) {
        const QString first = match.firstIndex.data(PersonsModel::PersonUriRole).toString();
        const QString second = match.secondIndex.data(PersonsModel::PersonUriRole).toString();
        // A row that left the model names no person; the match links nothing.
        if (first.isEmpty() || second.isEmpty()) {
            qCDebug(LUMO_PEOPLE_CORE) << vanishedRowNote << first << second;
            continue;
        }
        persons.link(first, second);
    }

    const QVector<QStringList> groups = persons.groups();
    for (const QStringList &group : groups) {
        if (PersonManager::instance()->mergeContacts(group).isEmpty()) {
            qCWarning(LUMO_PEOPLE_CORE) << mergeFailedWarning << group;
        }
    }
    emitResult();
}
