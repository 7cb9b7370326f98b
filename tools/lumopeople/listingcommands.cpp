#include "listingcommands.h"

#include "contactfolders.h"
#include "idresolver.h"
#include "personcatalog.h"
#include "terminaltext.h"
#include "toolerror.h"

#include <duplicatesfinder.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <tuple>

static const QString s_firstKey = QStringLiteral("first");
static const QString s_secondKey = QStringLiteral("second");
static const QString s_reasonsKey = QStringLiteral("reasons");
static const QString s_listSeparator = QStringLiteral(", ");
static const QString s_columnGap = QStringLiteral("  ");
static const QString s_vcardSourceId = QStringLiteral("vcard");
static const QString s_pluginNamespace = QStringLiteral("orvel/datasource");

// The words for the reasons of a match, in JSON and text alike.
static const QString s_nameReason = QStringLiteral("name");
static const QString s_emailReason = QStringLiteral("email");

static QString reasonName(Orvel::Match::MatchReason reason)
{
    switch (reason) {
    case Orvel::Match::NameMatch:
        return s_nameReason;
    case Orvel::Match::EmailMatch:
        return s_emailReason;
    }
    return QString();
}

// A value of the text output, kept on its line.
static QString shown(const QJsonValue &value)
{
    return TerminalText::escaped(value.toString());
}

static QString joined(const QJsonValue &list)
{
    return TerminalText::escaped(list.toVariant().toStringList().join(s_listSeparator));
}

// "NAME  ID" with the names in one column; the contacts below, unless the person is one
// contact of its own, named by its URI already.
static QString personSummary(const QJsonObject &person, int nameWidth)
{
    const QString id = person.value(PersonCatalog::IdKey).toString();
    QString text = TerminalText::padded(shown(person.value(PersonCatalog::NameKey)), nameWidth) + s_columnGap + id + QLatin1Char('\n');
    const QJsonArray contacts = person.value(PersonCatalog::ContactsKey).toArray();
    for (const QJsonValue &contact : contacts) {
        const QString uri = contact.toObject().value(PersonCatalog::UriKey).toString();
        if (uri != id) {
            text += QString(nameWidth, QLatin1Char(' ')) + s_columnGap + s_columnGap + uri + QLatin1Char('\n');
        }
    }
    return text;
}

static QString personDetails(const QJsonObject &person)
{
    QString text = QLatin1String("Person:    ") + person.value(PersonCatalog::IdKey).toString() + QLatin1Char('\n') //
        + QLatin1String("Name:      ") + shown(person.value(PersonCatalog::NameKey)) + QLatin1Char('\n') //
        + QLatin1String("E-mails:   ") + joined(person.value(PersonCatalog::EmailsKey)) + QLatin1Char('\n') //
        + QLatin1String("Phones:    ") + joined(person.value(PersonCatalog::PhoneNumbersKey)) + QLatin1Char('\n') //
        + QLatin1String("Groups:    ") + joined(person.value(PersonCatalog::GroupsKey)) + QLatin1Char('\n');
    const QJsonArray contacts = person.value(PersonCatalog::ContactsKey).toArray();
    QString label = QStringLiteral("Contacts:  ");
    for (const QJsonValue &value : contacts) {
        const QJsonObject contact = value.toObject();
        text += label + contact.value(PersonCatalog::UriKey).toString() + QLatin1String("  (") + shown(contact.value(PersonCatalog::NameKey))
            + QLatin1String(")\n");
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
    QJsonArray persons;
    int nameWidth = 0;
    const QList<QModelIndex> rows = m_catalog->sortedPersons();
    for (const QModelIndex &row : rows) {
        const QJsonObject person = m_catalog->personRecord(row);
        nameWidth = std::max(nameWidth, TerminalText::displayWidth(shown(person.value(PersonCatalog::NameKey))));
        persons.append(person);
    }
    QString text;
    for (const QJsonValue &person : qAsConst(persons)) {
        text += personSummary(person.toObject(), nameWidth);
    }
    print(persons, text);
    Q_EMIT finished(int(ExitStatus::Success));
}

void ListingCommands::show(const QString &id)
{
    IdResolver resolver(m_catalog);
    const QString uri = resolver.resolve(id);
    const QModelIndex row = uri.isNull() ? QModelIndex() : m_catalog->findPerson(uri);
    if (!row.isValid()) {
        Q_EMIT finished(reportError(ExitStatus::Refused, uri.isNull() ? resolver.errorText() : QStringLiteral("no person %1").arg(quotedText(id))));
        return;
    }
    const QJsonObject person = m_catalog->personRecord(row);
    print(person, personDetails(person));
    Q_EMIT finished(int(ExitStatus::Success));
}

void ListingCommands::duplicates()
{
    reportEmptyState();
    // Without persons there is nothing to compare, and the finder would only warn about it.
    if (m_catalog->model()->rowCount() == 0) {
        print(QJsonArray(), QString());
        Q_EMIT finished(int(ExitStatus::Success));
        return;
    }
    auto *const finder = new Orvel::DuplicatesFinder(m_catalog->model(), this);
    connect(finder, &VJob::result, this, &ListingCommands::printDuplicates);
    finder->start();
}

void ListingCommands::printDuplicates(VJob *job)
{
    const QList<Orvel::Match> matches = static_cast<Orvel::DuplicatesFinder *>(job)->results();
    // A person can be in many matches (all of a common name pair up): its record, name
    // and ID are made once.
    QVector<QJsonObject> records;
    QVector<QString> names;
    QVector<QString> ids;
    QHash<int, int> recordOfRow;
    const auto recordFor = [&](const QModelIndex &row) {
        const auto known = recordOfRow.constFind(row.row());
        if (known != recordOfRow.cend()) {
            return *known;
        }
        const QJsonObject record = m_catalog->personRecord(row);
        records.append(record);
        names.append(record.value(PersonCatalog::NameKey).toString());
        ids.append(record.value(PersonCatalog::IdKey).toString());
        recordOfRow.insert(row.row(), records.size() - 1);
        return records.size() - 1;
    };
    struct Duplicate {
        int first;
        int second;
        QStringList reasons;
    };
    QVector<Duplicate> duplicates;
    duplicates.reserve(matches.size());
    for (const Orvel::Match &match : matches) {
        QStringList reasons;
        for (Orvel::Match::MatchReason reason : match.reasons) {
            reasons.append(reasonName(reason));
        }
        duplicates.append({recordFor(match.firstIndex), recordFor(match.secondIndex), reasons});
    }
    // The finder reports in model row order, which follows the sources' listing order.
    std::sort(duplicates.begin(), duplicates.end(), [&](const Duplicate &a, const Duplicate &b) {
        return std::tie(names.at(a.first), ids.at(a.first), ids.at(a.second)) < std::tie(names.at(b.first), ids.at(b.first), ids.at(b.second));
    });

    QJsonArray json;
    QString text;
    for (const Duplicate &duplicate : qAsConst(duplicates)) {
        if (m_json) {
            json.append(QJsonObject{{s_firstKey, records.at(duplicate.first)},
                                    {s_secondKey, records.at(duplicate.second)},
                                    {s_reasonsKey, QJsonArray::fromStringList(duplicate.reasons)}});
        } else {
            text += TerminalText::escaped(names.at(duplicate.first)) + QLatin1String(": ") + ids.at(duplicate.first) + QLatin1String("  ~  ")
                + ids.at(duplicate.second) + QLatin1String("  (") + duplicate.reasons.join(s_listSeparator) + QLatin1String(")\n");
        }
    }
    print(json, text);
    Q_EMIT finished(int(ExitStatus::Success));
}

void ListingCommands::print(const QJsonValue &json, const QString &text)
{
    if (!m_json) {
        writeOutput(text);
        return;
    }
    const QJsonDocument document = json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
    writeOutput(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}

void ListingCommands::reportEmptyState() const
{
    if (!m_catalog->isEmpty()) {
        return;
    }
    if (!m_catalog->hasDataSources()) {
        reportNote(QStringLiteral("no data source is installed: no plugin in %1 under %2")
                       .arg(quotedText(s_pluginNamespace), QCoreApplication::libraryPaths().join(s_listSeparator)));
    } else if (Orvel::PersonPluginManager::dataSource(s_vcardSourceId)) {
        reportNote(ContactFolders::emptyStateText());
    } else {
        reportNote(QStringLiteral("the data sources list no contacts"));
    }
}
