/*
 * Prints persons from the catalog's model as text or JSON and reports the end of each request
 * through finished() with an exit status. list() and show() finish before they return, while
 * duplicates() hands the comparison to a finder job and prints from its result handler. JSON
 * records are made at the depth where they will stand and then inserted by an outer JsonWriter.
 * Notes about an empty address book come before the output, which still follows in its empty form.
 */
#include "listingcommands.h"

#include "contactfolders.h"
#include "idresolver.h"
#include "jsonwriter.h"
#include "personcatalog.h"
#include "personrecord.h"
#include "terminaltext.h"
#include "toolerror.h"

#include <LumoPeople/duplicatesfinder.h>
#include <LumoPeople/personpluginmanager.h>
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
static const QString s_vcardSourceId = QStringLiteral("vcard");
static const QString s_pluginNamespace = QStringLiteral("orvel/datasource");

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

// Works in three steps: number the persons and pack each match into one integer, replace the
// numbers by sort ranks and sort, then turn ranks back into persons while printing. Texts and
// records are made on first use and kept, so their cost grows with the persons and not with the
// pairs.
void ListingCommands::printDuplicates(const QList<Orvel::Match> &matches, bool withConfidence) const
{
    // A person can be in many matches (all of a common name pair up): each is known by a
    // number of its own, and its name, ID and record are read once.
    QVector<QModelIndex> persons;
    QHash<int, int> numberOfRow;
    // Gives numbers in order of first sight: rows 7, 2, 7 get 0, 1, 0. The number is also the
    // position in persons, and later in names, ids and the caches. The row number alone serves as
    // key, which requires top-level rows.
    const auto numberOf = [&](const QModelIndex &row) {
        const auto known = numberOfRow.constFind(row.row());
        if (known != numberOfRow.cend()) {
            return *known;
        }
        persons.append(row);
        numberOfRow.insert(row.row(), persons.size() - 1);
        return persons.size() - 1;
    };
    // The reasons and confidence of a match by their number among the different ones; they are nearly always the same.
    using Evidence = QPair<QList<Orvel::Match::MatchReason>, Orvel::Match::Confidence>;
    QVector<Evidence> reasonLists;
    struct Duplicate {
        quint64 place; // first the two persons' numbers, then their ranks as printed
        int reasons;
    };
    QVector<Duplicate> duplicates;
    duplicates.reserve(matches.size());
    for (const Orvel::Match &match : matches) {
        const Evidence evidence(match.reasons, match.confidence());
        // A linear search does, since few different combinations occur; the position found is
        // stored in place of the lists.
        int reasons = reasonLists.indexOf(evidence);
        if (reasons < 0) {
            reasonLists.append(evidence);
            reasons = reasonLists.size() - 1;
        }
        // The first person goes into the upper 32 bits and the second into the lower: numbers 3
        // and 5 give 0x0000000300000005. Which of the two is numbered first does not matter, as
        // the numbers only identify persons.
        duplicates.append({quint64(numberOf(match.firstIndex)) << 32 | quint64(numberOf(match.secondIndex)), reasons});
    }

    QVector<QString> names;
    QVector<QString> ids;
    names.reserve(persons.size());
    ids.reserve(persons.size());
    for (const QModelIndex &row : qAsConst(persons)) {
        names.append(row.data(Orvel::PersonsModel::FormattedNameRole).toString());
        ids.append(row.data(Orvel::PersonsModel::PersonUriRole).toString());
    }
    // Ordered by the first person's name and then by the two IDs; the finder reports in
    // model row order, which follows the sources' listing order. The persons are ranked
    // once, so that the many pairs compare as numbers.
    const auto ordered = [&](const auto &lessThan) {
        QVector<int> order(persons.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), lessThan);
        return order;
    };
    const QVector<int> byNameAndId = ordered([&](int a, int b) {
        // The ID decides between equal names, so namesakes come in a fixed order.
        return std::tie(names.at(a), ids.at(a)) < std::tie(names.at(b), ids.at(b));
    });
    const QVector<int> byId = ordered([&](int a, int b) {
        return ids.at(a) < ids.at(b);
    });
    // These are the inverse of the two orders: if byId is 2, 0, 1, then person 2 has rank 0,
    // person 0 rank 1 and person 1 rank 2.
    QVector<quint64> rankByNameAndId(persons.size());
    QVector<quint64> rankById(persons.size());
    for (int rank = 0; rank < persons.size(); ++rank) {
        rankByNameAndId[byNameAndId.at(rank)] = quint64(rank);
        rankById[byId.at(rank)] = quint64(rank);
    }
    for (Duplicate &duplicate : duplicates) {
        // The halves take their ranks from different orders, the upper by name and ID, the lower
        // by ID alone. If person 3 ranks 0 by name and person 5 ranks 4 by ID, the place becomes
        // 4.
        duplicate.place = rankByNameAndId.at(int(duplicate.place >> 32)) << 32 | rankById.at(int(duplicate.place & 0xffffffff));
    }
    std::sort(duplicates.begin(), duplicates.end(), [](const Duplicate &a, const Duplicate &b) {
        // One integer comparison orders by the first person and, where that is equal, by the
        // second, because the first sits in the upper bits.
        return a.place < b.place;
    });
    const auto firstOf = [&](const Duplicate &duplicate) {
        // Turns a rank back into a person number. This and secondOf() are right only after the
        // places have been rewritten, and each has to use the order its half was ranked by.
        return byNameAndId.at(int(duplicate.place >> 32));
    };
    const auto secondOf = [&](const Duplicate &duplicate) {
        return byId.at(int(duplicate.place & 0xffffffff));
    };

    if (!m_json) {
        // "NAME: ID  ~  ID  (REASONS)", each part encoded once.
        QVector<QByteArray> firstParts(persons.size());
        QVector<QByteArray> secondParts(persons.size());
        QVector<QByteArray> reasonParts;
        // Filled in the order of reasonLists, so the number stored in a duplicate finds its text
        // here as well. An extended match may end in "  (name, email; strong)".
        for (const Evidence &evidence : qAsConst(reasonLists)) {
            QString words = reasonWords(evidence.first).join(s_listSeparator);
            if (withConfidence) {
                words += s_confidenceSeparator + confidenceWord(evidence.second);
            }
            reasonParts.append("  (" + words.toUtf8() + ")\n");
        }
        for (const Duplicate &duplicate : qAsConst(duplicates)) {
            const int first = firstOf(duplicate);
            const int second = secondOf(duplicate);
            // Null marks a part not made yet. A finished one holds at least the colon, so it is
            // not made twice.
            if (firstParts.at(first).isNull()) {
                firstParts[first] = (TerminalText::escaped(names.at(first)) + QLatin1String(": ") + ids.at(first)).toUtf8();
            }
            if (secondParts.at(second).isNull()) {
                secondParts[second] = ids.at(second).toUtf8();
            }
            writeOutput(firstParts.at(first));
            writeOutput(s_pairSeparator);
            writeOutput(secondParts.at(second));
            writeOutput(reasonParts.at(duplicate.reasons));
        }
        return;
    }
    QVector<QByteArray> records(persons.size());
    // The reference points into records, which keeps its size from here on, so it stays valid
    // while further records are filled in.
    const auto recordOf = [&](int person) -> const QByteArray & {
        QByteArray &record = records[person];
        if (record.isNull()) {
            // Depth 2 stands for the array and the pair object. It is the same under "first" and
            // "second", so one cached text serves both places.
            record = PersonRecord::read(persons.at(person)).toJson(s_pairMemberDepth);
        }
        return record;
    };
    JsonWriter json;
    json.beginArray();
    for (const Duplicate &duplicate : qAsConst(duplicates)) {
        json.beginObject();
        // Keys in alphabetical order, as everywhere in the output.
        if (withConfidence) {
            // "confidence" sorts before "first", so the optional key has to be written before the
            // others.
            json.key(s_confidenceKey);
            json.value(confidenceWord(reasonLists.at(duplicate.reasons).second));
        }
        json.key(s_firstKey);
        json.insert(recordOf(firstOf(duplicate)));
        json.key(s_reasonsKey);
        json.value(reasonWords(reasonLists.at(duplicate.reasons).first));
        json.key(s_secondKey);
        json.insert(recordOf(secondOf(duplicate)));
        json.endObject();
        // Each pair leaves the buffer at once. The writer still remembers that the array has an
        // element and puts the comma before the next pair.
        writeOutput(json.take());
    }
    json.endArray();
    writeOutput(json.take());
}

void ListingCommands::reportEmptyState() const
{
    // The checks go from the general cause to the particular one: no source at all, then a vCard
    // source whose folders can be explained, then other sources, of which only the empty result is
    // known.
    if (!m_catalog->isEmpty()) {
        return;
    }
    if (!m_catalog->hasDataSources()) {
        reportNote(QStringLiteral("no data source is installed: no plugin in %1 under %2")
                       .arg(quotedText(s_pluginNamespace), QCoreApplication::libraryPaths().join(s_listSeparator)));
    } else if (Orvel::PersonPluginManager::dataSource(s_vcardSourceId)) {
        // Only asked for when the vCard source is there, because the folders say nothing about
        // contacts from other sources.
        reportNote(ContactFolders::emptyStateText());
    } else {
        reportNote(QStringLiteral("the data sources list no contacts"));
    }
}
