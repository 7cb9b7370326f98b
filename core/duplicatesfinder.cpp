// SPDX-License-Identifier: LGPL-2.1-or-later
#include "duplicatesfinder.h"

#include "corelogging.h"
#include "extendedmatcher.h"
#include "namebuckets.h"
#include "personmanager.h"
#include "personsmodel.h"

#include <QPointer>

#include <utility>

using namespace Orvel;

namespace
{
const char s_emptyModelWarning[] = "finding duplicates on empty model!";
const char s_unknownPersonWarning[] = "finding duplicates of a person that is not in the model:";
}

class Orvel::DuplicatesFinderPrivate
{
public:
    explicit DuplicatesFinderPrivate(PersonsModel *model)
        : model(model)
    {
    }
    Q_DISABLE_COPY(DuplicatesFinderPrivate)

    AbstractContact::Ptr contactAt(const QModelIndex &index) const
    {
        // Null when the row's data holds no contact pointer, so callers have to allow for that.
        return index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    }

    /** The extended rule over every row, with the pairs declared distinct. */
    std::unique_ptr<ExtendedMatcher> extendedMatcher() const;

    // Guarded: the model may go away between start() and the search.
    const QPointer<PersonsModel> model;
    // Kept until the next search runs, which clears it first.
    QList<Match> results;
    QString specificPerson;
    DuplicatesFinder::Mode mode = DuplicatesFinder::ExactMode;
};

// The model must still exist: both searches check that before calling. Matcher rows and model rows
// share their numbers, which lets the searches turn a candidate's row straight back into a model
// index.
std::unique_ptr<ExtendedMatcher> DuplicatesFinderPrivate::extendedMatcher() const
{
    QSet<ExtendedMatcher::ContactPair> distinct;
    for (const QPair<QString, QString> &pair : PersonManager::instance()->distinctPairs()) {
        distinct.insert(pair);
    }
    const int rowCount = model->rowCount();
    auto matcher = std::make_unique<ExtendedMatcher>();
    matcher->reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        const QModelIndex index = model->index(row, 0);
        // A row without a contact is still added, as an empty person; skipping it would shift the
        // number of every later row.
        PersonEvidence person;
        if (const AbstractContact::Ptr contact = contactAt(index)) {
            // The name the model keeps for the row: read from the contact, it would be decoded anew and held twice.
            person.name = index.data(PersonsModel::FormattedNameRole).toString();
            person.emails = contact->customProperty(AbstractContact::AllEmailsProperty).toStringList();
            person.phoneNumbers = contact->customProperty(AbstractContact::AllPhoneNumbersProperty).toStringList();
        }
        // The contacts are only read when some are declared distinct: most books have none.
        if (!distinct.isEmpty()) {
            // The contacts are the child rows of the person's row. Their URIs are what the
            // declared pairs name, so they link a pair to the rows it keeps apart.
            for (int child = 0, children = model->rowCount(index); child < children; ++child) {
                person.contactUris.append(model->index(child, 0, index).data(PersonsModel::ContactUriRole).toString());
            }
        }
        matcher->addPerson(person);
    }
    // Comes after the loop because the index has to cover every person added.
    matcher->indexRows(distinct);
    return matcher;
}

DuplicatesFinder::DuplicatesFinder(PersonsModel *model, QObject *parent)
    : VJob(parent)
    , d(new DuplicatesFinderPrivate(model))
{
}

DuplicatesFinder::~DuplicatesFinder() = default;

void DuplicatesFinder::setSpecificPerson(const QString &personUri)
{
    d->specificPerson = personUri;
}

void DuplicatesFinder::setMode(Mode mode)
{
    d->mode = mode;
}

DuplicatesFinder::Mode DuplicatesFinder::mode() const
{
    return d->mode;
}

QList<Match> DuplicatesFinder::results() const
{
    return d->results;
}

void DuplicatesFinder::start()
{
    // The kind of search is settled here, while the mode and the person's URI are read when the
    // queued slot runs. The slots are called by name, so renaming one without its string here
    // compiles but fails at run time.
    const char *const search = d->specificPerson.isEmpty() ? "doSearch" : "doSpecificSearch";
    QMetaObject::invokeMethod(this, search, Qt::QueuedConnection);
}

void DuplicatesFinder::doSearch()
{
    d->results.clear();
    // A model deleted since start() counts as having no rows. Such a search only warns, passes
    // through the loops below without a step and still emits its result, in either mode.
    const int rowCount = d->model ? d->model->rowCount() : 0;
    if (rowCount == 0) {
        qCWarning(LUMO_PEOPLE_CORE) << s_emptyModelWarning;
    }
    if (d->mode == ExtendedMode && rowCount > 0) {
        const std::unique_ptr<ExtendedMatcher> matcher = d->extendedMatcher();
        // Made once for each row in any match: making one looks it up in the model's table.
        QVector<QPersistentModelIndex> indexes(rowCount);
        // Fills an entry on first use and returns a reference into the vector, which stays good
        // because the vector is never resized. If row 5 matches rows 1 and 3, three persistent
        // indexes are made for the two matches.
        const auto indexAt = [this, &indexes](int row) -> const QPersistentModelIndex & {
            QPersistentModelIndex &index = indexes[row];
            if (!index.isValid()) {
                index = QPersistentModelIndex(d->model->index(row, 0));
            }
            return index;
        };
        for (int row = 0; row < rowCount; ++row) {
            // Looking only at earlier rows reports each pair once: if rows 0, 1 and 2 all match,
            // the results are (1, 0), (2, 0), (2, 1).
            for (const ExtendedMatcher::Candidate &candidate : matcher->earlierMatches(row)) {
                d->results.append(Match(candidate.reasons, indexAt(row), indexAt(candidate.row), candidate.confidence));
            }
        }
        emitResult();
        return;
    }

    // Each name is read once; the buckets then give, for every row, the earlier rows it
    // matches, so the results come in the order of comparing each row with all before it.
    QVector<QVariant> names;
    names.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        // One entry per row, even for a row without a contact, so that positions in the buckets
        // equal model rows.
        names.append(NameBuckets::nameOf(d->contactAt(d->model->index(row, 0))));
    }
    // Takes over the list of names, which must not be read after this.
    const NameBuckets buckets(std::move(names));
    const QList<Match::MatchReason> reasons{Match::NameMatch};
    for (int row = 0; row < rowCount; ++row) {
        const QVector<int> earlierRows = buckets.earlierMatches(row);
        // Leaves before a persistent index is made, since the model has to keep each of those up
        // to date.
        if (earlierRows.isEmpty()) {
            continue;
        }
        const QPersistentModelIndex index(d->model->index(row, 0));
        for (const int earlier : earlierRows) {
            d->results.append(Match(reasons, index, QPersistentModelIndex(d->model->index(earlier, 0))));
        }
    }
    emitResult();
}

void DuplicatesFinder::doSpecificSearch()
{
    d->results.clear();
    // A deleted model and an unknown URI both give an invalid index and end in the same warning.
    const QModelIndex personIndex = d->model ? d->model->indexForPersonUri(d->specificPerson) : QModelIndex();
    if (!personIndex.isValid()) {
        qCWarning(LUMO_PEOPLE_CORE) << s_unknownPersonWarning << d->specificPerson;
        // The job finishes with empty results instead of leaving its listeners waiting.
        emitResult();
        return;
    }

    // Shared by all matches found below; as a persistent index it follows the row if the model
    // changes while the results are held.
    const QPersistentModelIndex personRow(personIndex);
    if (d->mode == ExtendedMode) {
        const std::unique_ptr<ExtendedMatcher> matcher = d->extendedMatcher();
        // Unlike the search of the whole model, this needs the matches on both sides of the row,
        // later rows included.
        for (const ExtendedMatcher::Candidate &candidate : matcher->matchesOf(personIndex.row())) {
            d->results.append(Match(candidate.reasons, personRow, QPersistentModelIndex(d->model->index(candidate.row, 0)), candidate.confidence));
        }
        emitResult();
        return;
    }
    const AbstractContact::Ptr person = d->contactAt(personIndex);
    const QVariant personUri(d->specificPerson);
    // With a single person to compare, one pass over the rows is enough and no buckets are built.
    for (int row = 0, rowCount = d->model->rowCount(); row < rowCount; ++row) {
        const QModelIndex index = d->model->index(row, 0);
        // Skips the person itself, which would otherwise be compared with its own contact.
        if (index.data(PersonsModel::PersonUriRole) == personUri) {
            continue;
        }
        const QList<Match::MatchReason> reasons = Match::matchAt(person, d->contactAt(index));
        // No reasons means no match. The confidence is left to Match's default, as only the
        // extended mode rates matches.
        if (!reasons.isEmpty()) {
            d->results.append(Match(reasons, personRow, QPersistentModelIndex(index)));
        }
    }
    emitResult();
}
