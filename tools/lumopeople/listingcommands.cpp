// SPDX-License-Identifier: LGPL-2.1-or-later
#include "listingcommands.h"

#include "installedsources.h"
#include "idresolver.h"
#include "jsonwriter.h"
#include "personcatalog.h"
#include "personrecord.h"
#include "terminaltext.h"
#include "toolerror.h"

#include <LumoPeople/duplicatesfinder.h>
#include <LumoPeopleBackend/sourcedescription.h>
#include <LumoPeople/personsmodel.h>

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <numeric>

static const QString s_firstKey = QStringLiteral("first");
static const QString s_secondKey = QStringLiteral("second");
static const QString s_reasonsKey = QStringLiteral("reasons");
static const QString s_confidenceKey = QStringLiteral("confidence");
static const QString s_listSeparator = QStringLiteral(", ");
static const QString s_columnGap = QStringLiteral("  ");
static const QByteArray s_pairSeparator = QByteArrayLiteral("  ~  ");
static const QString s_pluginNamespace = QStringLiteral(LUMO_DATASOURCE_PLUGIN_NAMESPACE);

// The words for the reasons of a match, in JSON and text alike.
static const QString s_nameReason = QStringLiteral("name");
static const QString s_emailReason = QStringLiteral("email");
static const QString s_phoneReason = QStringLiteral("phone");
static const QString s_similarNameReason = QStringLiteral("similar-name");
// The words for the confidence of a match of the extended mode.
static const QString s_strongConfidence = QStringLiteral("strong");
static const QString s_weakConfidence = QStringLiteral("weak");
static const QString s_confidenceSeparator = QStringLiteral("; ");

// Where records lie in the printed arrays: each element one level deep, the two persons
// of a duplicate one level further.
constexpr int s_elementDepth = 1;
// Both depths have to match the nesting that list() and printDuplicates() open, since
// JsonWriter::insert() does not indent a record again.
constexpr int s_pairMemberDepth = 2;

static QStringList reasonWords(const QList<Orvel::Match::MatchReason> &reasons)
{
    QStringList words;
    for (const Orvel::Match::MatchReason reason : reasons) {
        // There is no default branch: a reason not named here adds no word.
        switch (reason) {
        case Orvel::Match::NameMatch:
            words.append(s_nameReason);
            break;
        case Orvel::Match::EmailMatch:
            words.append(s_emailReason);
            break;
        case Orvel::Match::PhoneMatch:
            words.append(s_phoneReason);
            break;
        case Orvel::Match::SimilarNameMatch:
            words.append(s_similarNameReason);
            break;
        }
    }
    return words;
}

static QString joined(const QStringList &list)
{
    return TerminalText::escaped(list.join(s_listSeparator));
}

static QString personDetails(const PersonRecord &person)
{
    QString text = QLatin1String("Person:    ") + person.id + QLatin1Char('\n') //
        + QLatin1String("Name:      ") + TerminalText::escaped(person.name) + QLatin1Char('\n') //
        + QLatin1String("E-mails:   ") + joined(person.emails) + QLatin1Char('\n') //
        + QLatin1String("Phones:    ") + joined(person.phoneNumbers) + QLatin1Char('\n') //
        + QLatin1String("Groups:    ") + joined(person.groups) + QLatin1Char('\n');
    QString label = QStringLiteral("Contacts:  ");
    for (const PersonRecord::Contact &contact : person.contacts) {
        text += label + contact.uri + QLatin1String("  (") + TerminalText::escaped(contact.name) + QLatin1String(")\n");
        // After the first contact the label turns into blanks of its own length, 11, so the
        // further URIs stand below the first.
        label = QString(label.size(), QLatin1Char(' '));
    }
    return text;
}

ListingCommands::ListingCommands(PersonCatalog *catalog, bool json, QObject *parent)
    : QObject(parent)
    , m_catalog(catalog)
    , m_json(json)
{
}

ListingCommands::~ListingCommands() = default;

void ListingCommands::list()
{
    reportEmptyState();
    const QVector<PersonCatalog::ListedPerson> persons = m_catalog->sortedPersons();
    if (m_json) {
        JsonWriter json;
        json.beginArray();
        for (const PersonCatalog::ListedPerson &person : persons) {
            // The record is made for depth 1 because the array is the one container open around
            // it.
            json.insert(PersonRecord::read(person.row).toJson(s_elementDepth));
            // Written out after each person, so the buffer holds one record at a time and not the
            // whole list.
            writeOutput(json.take());
        }
        json.endArray();
        // This last piece closes the array. With no persons it holds both brackets, so the output
        // is still a valid document.
        writeOutput(json.take());
    } else {
        listAsText(persons);
    }
    Q_EMIT finished(int(ExitStatus::Success));
}

void ListingCommands::listAsText(const QVector<PersonCatalog::ListedPerson> &persons) const
{
    // "NAME  ID" with the names in one column, as wide as the widest of them; the contacts
    // below, unless the person is one contact of its own, named by its URI already.
    QVector<int> widths;
    widths.reserve(persons.size());
    for (const PersonCatalog::ListedPerson &person : persons) {
        // Measured on the escaped text, because that is what gets printed and padded. The widths
        // are kept for the second loop.
        widths.append(TerminalText::displayWidth(TerminalText::escaped(person.name)));
    }
    // For an empty list max_element() returns the end iterator, which must not be dereferenced.
    const int nameWidth = widths.isEmpty() ? 0 : *std::max_element(widths.cbegin(), widths.cend());
    const QString contactIndent = QString(nameWidth, QLatin1Char(' ')) + s_columnGap + s_columnGap;
    const Orvel::PersonsModel *const model = m_catalog->model();
    for (int i = 0; i < persons.size(); ++i) {
        const PersonCatalog::ListedPerson &person = persons.at(i);
        // With names 3 and 5 columns wide, the first gets 2 blanks of padding and the second none;
        // after the gap of 2 both IDs start 7 columns in.
        QString text = TerminalText::escaped(person.name) + QString(nameWidth - widths.at(i), QLatin1Char(' ')) + s_columnGap + person.id + QLatin1Char('\n');
        for (int child = 0, count = model->rowCount(person.row); child < count; ++child) {
            const QString uri = model->index(child, 0, person.row).data(Orvel::PersonsModel::ContactUriRole).toString();
            // A person that is a single contact carries the contact's URI as its ID, and the line
            // above has shown it.
            if (uri != person.id) {
                text += contactIndent + uri + QLatin1Char('\n');
            }
        }
        writeOutput(text);
    }
}

void ListingCommands::show(const QString &id)
{
    // The resolver keeps its default here: a contact that only the person database knows is not
    // accepted, as there would be no row to show.
    IdResolver resolver(m_catalog);
    const QString uri = resolver.resolve(id);
    const QModelIndex row = uri.isNull() ? QModelIndex() : m_catalog->findPerson(uri);
    if (!row.isValid()) {
        // An invalid row has two causes. A null URI means that the resolver refused the ID and has
        // the reason; otherwise the ID was resolved but the model has no such person. The value of
        // reportError() becomes the exit status.
        Q_EMIT finished(reportError(ExitStatus::Refused, uri.isNull() ? resolver.errorText() : QStringLiteral("no person %1").arg(quotedText(id))));
        return;
    }
    const PersonRecord person = PersonRecord::read(row);
    if (m_json) {
        writeOutput(person.toJson(0));
    } else {
        writeOutput(personDetails(person));
    }
    Q_EMIT finished(int(ExitStatus::Success));
}

static QString confidenceWord(Orvel::Match::Confidence confidence)
{
    // Whatever is not strong counts as weak.
    return confidence == Orvel::Match::StrongConfidence ? s_strongConfidence : s_weakConfidence;
}

void ListingCommands::duplicates(bool extended)
{
    reportEmptyState();
    // Without persons there is nothing to compare, and the finder would only warn about it.
    if (m_catalog->model()->rowCount() == 0) {
        // The empty result is still printed, so JSON readers get an empty array and not nothing.
        printDuplicates({}, extended);
        Q_EMIT finished(int(ExitStatus::Success));
        return;
    }
    auto *const finder = new Orvel::DuplicatesFinder(m_catalog->model(), this);
    finder->setMode(extended ? Orvel::DuplicatesFinder::ExtendedMode : Orvel::DuplicatesFinder::ExactMode);
    // The handler is connected before start(), so a result cannot be missed. It copies the mode,
    // because it may run after this call has returned.
    connect(finder, &VJob::result, this, [this, extended](VJob *job) {
        // The cast holds because this connection is made to the finder alone.
        printDuplicates(static_cast<Orvel::DuplicatesFinder *>(job)->results(), extended);
        Q_EMIT finished(int(ExitStatus::Success));
    });
    finder->start();
}

namespace
{
// The reasons of a match and, in the extended mode, its confidence.
using Evidence = QPair<QList<Orvel::Match::MatchReason>, Orvel::Match::Confidence>;

// One match, its persons and its evidence each given by their number in FoundDuplicates.
struct Duplicate {
    int first;
    int second;
    int evidence;
};

/**
 * The matches with each of their persons and each different evidence kept once: a person
 * can be in many matches (all of a common name pair up), and nearly all matches share the
 * same evidence, so names, IDs and printed parts are read and encoded once per person.
 */
struct FoundDuplicates {
    QVector<QModelIndex> persons;
    QVector<QString> names;
    QVector<QString> ids;
    QVector<Evidence> evidences;
    QVector<Duplicate> duplicates;
};

// The number of @p row among the persons of @p found, adding it when it is new.
int personNumber(FoundDuplicates &found, QHash<int, int> &numberOfRow, const QModelIndex &row)
{
    const auto known = numberOfRow.constFind(row.row());
    if (known != numberOfRow.cend()) {
        return *known;
    }
    found.persons.append(row);
    numberOfRow.insert(row.row(), found.persons.size() - 1);
    return found.persons.size() - 1;
}

int evidenceNumber(FoundDuplicates &found, const Orvel::Match &match)
{
    const Evidence evidence(match.reasons, match.confidence());
    const int known = found.evidences.indexOf(evidence);
    if (known >= 0) {
        return known;
    }
    found.evidences.append(evidence);
    return found.evidences.size() - 1;
}

FoundDuplicates collectDuplicates(const QList<Orvel::Match> &matches)
{
    FoundDuplicates found;
    QHash<int, int> numberOfRow;
    found.duplicates.reserve(matches.size());
    for (const Orvel::Match &match : matches) {
        const int first = personNumber(found, numberOfRow, match.firstIndex);
        const int second = personNumber(found, numberOfRow, match.secondIndex);
        found.duplicates.append({first, second, evidenceNumber(found, match)});
    }
    found.names.reserve(found.persons.size());
    found.ids.reserve(found.persons.size());
    for (const QModelIndex &row : qAsConst(found.persons)) {
        found.names.append(row.data(Orvel::PersonsModel::FormattedNameRole).toString());
        found.ids.append(row.data(Orvel::PersonsModel::PersonUriRole).toString());
    }
    return found;
}

// The rank of each person when all are sorted by @p lessThan.
template<typename LessThan>
QVector<int> ranks(int personCount, LessThan lessThan)
{
    QVector<int> order(personCount);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), lessThan);
    QVector<int> rankOf(personCount);
    for (int rank = 0; rank < personCount; ++rank) {
        rankOf[order.at(rank)] = rank;
    }
    return rankOf;
}

/**
 * Orders the duplicates by the first person's name and ID and then by the second's ID;
 * the finder reports in model row order, which follows the sources' listing order. The
 * persons are ranked once and each pair gets one number from its two ranks, so that the
 * many pairs compare as numbers.
 */
void sortDuplicates(FoundDuplicates &found)
{
    const QVector<QString> &names = found.names;
    const QVector<QString> &ids = found.ids;
    const QVector<int> rankByNameAndId = ranks(found.persons.size(), [&](int a, int b) {
        return std::tie(names.at(a), ids.at(a)) < std::tie(names.at(b), ids.at(b));
    });
    const QVector<int> rankById = ranks(found.persons.size(), [&](int a, int b) {
        return ids.at(a) < ids.at(b);
    });
    struct PlacedDuplicate {
        quint64 place;
        Duplicate duplicate;
    };
    QVector<PlacedDuplicate> placed;
    placed.reserve(found.duplicates.size());
    for (const Duplicate &duplicate : qAsConst(found.duplicates)) {
        placed.append({quint64(rankByNameAndId.at(duplicate.first)) << 32 | quint64(rankById.at(duplicate.second)), duplicate});
    }
    std::sort(placed.begin(), placed.end(), [](const PlacedDuplicate &a, const PlacedDuplicate &b) {
        return a.place < b.place;
    });
    for (int i = 0; i < placed.size(); ++i) {
        found.duplicates[i] = placed.at(i).duplicate;
    }
}

void printDuplicatesAsText(const FoundDuplicates &found, bool withConfidence)
{
    // "NAME: ID  ~  ID  (REASONS)", each part encoded once.
    QVector<QByteArray> firstParts(found.persons.size());
    QVector<QByteArray> secondParts(found.persons.size());
    QVector<QByteArray> evidenceParts;
    for (const Evidence &evidence : found.evidences) {
        QString words = reasonWords(evidence.first).join(s_listSeparator);
        if (withConfidence) {
            words += s_confidenceSeparator + confidenceWord(evidence.second);
        }
        evidenceParts.append("  (" + words.toUtf8() + ")\n");
    }
    for (const Duplicate &duplicate : found.duplicates) {
        if (firstParts.at(duplicate.first).isNull()) {
            firstParts[duplicate.first] = (TerminalText::escaped(found.names.at(duplicate.first)) + QLatin1String(": ") + found.ids.at(duplicate.first)).toUtf8();
        }
        if (secondParts.at(duplicate.second).isNull()) {
            secondParts[duplicate.second] = found.ids.at(duplicate.second).toUtf8();
        }
        writeOutput(firstParts.at(duplicate.first));
        writeOutput(s_pairSeparator);
        writeOutput(secondParts.at(duplicate.second));
        writeOutput(evidenceParts.at(duplicate.evidence));
    }
}

void printDuplicatesAsJson(const FoundDuplicates &found, bool withConfidence)
{
    QVector<QByteArray> records(found.persons.size());
    const auto recordOf = [&](int person) -> const QByteArray & {
        QByteArray &record = records[person];
        if (record.isNull()) {
            record = PersonRecord::read(found.persons.at(person)).toJson(s_pairMemberDepth);
        }
        return record;
    };
    JsonWriter json;
    json.beginArray();
    for (const Duplicate &duplicate : found.duplicates) {
        const Evidence &evidence = found.evidences.at(duplicate.evidence);
        json.beginObject();
        // Keys in alphabetical order, as everywhere in the output.
        if (withConfidence) {
            json.key(s_confidenceKey);
            json.value(confidenceWord(evidence.second));
        }
        json.key(s_firstKey);
        json.insert(recordOf(duplicate.first));
        json.key(s_reasonsKey);
        json.value(reasonWords(evidence.first));
        json.key(s_secondKey);
        json.insert(recordOf(duplicate.second));
        json.endObject();
        writeOutput(json.take());
    }
    json.endArray();
    writeOutput(json.take());
}
}

void ListingCommands::printDuplicates(const QList<Orvel::Match> &matches, bool withConfidence) const
{
    FoundDuplicates found = collectDuplicates(matches);
    sortDuplicates(found);
    if (m_json) {
        printDuplicatesAsJson(found, withConfidence);
    } else {
        printDuplicatesAsText(found, withConfidence);
    }
}

void ListingCommands::reportEmptyState() const
{
    if (!m_catalog->isEmpty()) {
        return;
    }
    if (!m_catalog->hasDataSources()) {
        reportNote(QStringLiteral("no data source is installed: no plugin in %1 under %2")
                       .arg(quotedText(s_pluginNamespace), QCoreApplication::libraryPaths().join(s_listSeparator)));
        return;
    }
    bool told = false;
    const QList<Orvel::SourceDescription *> sources = InstalledSources::descriptions();
    for (Orvel::SourceDescription *source : sources) {
        const QString text = source->emptyStateText();
        if (!text.isNull()) {
            reportNote(text);
            told = true;
        }
    }
    if (!told) {
        reportNote(QStringLiteral("the data sources list no contacts"));
    }
}
