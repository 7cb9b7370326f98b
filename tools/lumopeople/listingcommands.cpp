#include "listingcommands.h"

#include "personcatalog.h"
#include "toolerror.h"

#include <duplicatesfinder.h>
#include <personsmodel.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>

#include <algorithm>

static const QString s_firstKey = QStringLiteral("first");
static const QString s_secondKey = QStringLiteral("second");
static const QString s_reasonsKey = QStringLiteral("reasons");
static const QString s_listSeparator = QStringLiteral(", ");

static QString joined(const QJsonValue &list)
{
    return list.toVariant().toStringList().join(s_listSeparator);
}

// "NAME  ID" with the names in one column; the contacts below, unless the person is one
// contact of its own, named by its URI already.
static QString personSummary(const QJsonObject &person, int nameWidth)
{
    const QString id = person.value(PersonCatalog::IdKey).toString();
    QString text = person.value(PersonCatalog::NameKey).toString().leftJustified(nameWidth) + QLatin1String("  ") + id + QLatin1Char('\n');
    const QJsonArray contacts = person.value(PersonCatalog::ContactsKey).toArray();
    for (const QJsonValue &contact : contacts) {
        const QString uri = contact.toObject().value(PersonCatalog::UriKey).toString();
        if (uri != id) {
            text += QString(nameWidth + 2, QLatin1Char(' ')) + QLatin1String("  ") + uri + QLatin1Char('\n');
        }
    }
    return text;
}

static QString personDetails(const QJsonObject &person)
{
    QString text = QLatin1String("Person:    ") + person.value(PersonCatalog::IdKey).toString() + QLatin1Char('\n') //
        + QLatin1String("Name:      ") + person.value(PersonCatalog::NameKey).toString() + QLatin1Char('\n') //
        + QLatin1String("E-mails:   ") + joined(person.value(PersonCatalog::EmailsKey)) + QLatin1Char('\n') //
        + QLatin1String("Phones:    ") + joined(person.value(PersonCatalog::PhoneNumbersKey)) + QLatin1Char('\n') //
        + QLatin1String("Groups:    ") + joined(person.value(PersonCatalog::GroupsKey)) + QLatin1Char('\n');
    const QJsonArray contacts = person.value(PersonCatalog::ContactsKey).toArray();
    QString label = QStringLiteral("Contacts:  ");
    for (const QJsonValue &value : contacts) {
        const QJsonObject contact = value.toObject();
        text += label + contact.value(PersonCatalog::UriKey).toString() + QLatin1String("  (") + contact.value(PersonCatalog::NameKey).toString()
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
    QJsonArray persons;
    int nameWidth = 0;
    const QList<QModelIndex> rows = m_catalog->sortedPersons();
    for (const QModelIndex &row : rows) {
        const QJsonObject person = m_catalog->personRecord(row);
        nameWidth = std::max(nameWidth, person.value(PersonCatalog::NameKey).toString().size());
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
    const QModelIndex row = m_catalog->findPerson(id);
    if (!row.isValid()) {
        Q_EMIT finished(reportError(ExitStatus::Refused, QStringLiteral("no person or contact \"%1\"").arg(id)));
        return;
    }
    const QJsonObject person = m_catalog->personRecord(row);
    print(person, personDetails(person));
    Q_EMIT finished(int(ExitStatus::Success));
}

void ListingCommands::duplicates()
{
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
    struct Duplicate {
        QJsonObject first;
        QJsonObject second;
        QJsonArray reasons;
        QString reasonTitles;
    };
    const QMetaEnum reasonNames = QMetaEnum::fromType<Orvel::Match::MatchReason>();
    const QList<Orvel::Match> matches = static_cast<Orvel::DuplicatesFinder *>(job)->results();
    QVector<Duplicate> duplicates;
    duplicates.reserve(matches.size());
    for (const Orvel::Match &match : matches) {
        QJsonArray reasons;
        for (Orvel::Match::MatchReason reason : match.reasons) {
            reasons.append(QString::fromLatin1(reasonNames.valueToKey(reason)));
        }
        duplicates.append({m_catalog->personRecord(match.firstIndex), m_catalog->personRecord(match.secondIndex), reasons,
                           match.matchReasons().join(s_listSeparator)});
    }
    // The finder reports in model row order, which follows the sources' listing order.
    const auto sortKey = [](const Duplicate &duplicate) {
        return QStringList{duplicate.first.value(PersonCatalog::NameKey).toString(), duplicate.first.value(PersonCatalog::IdKey).toString(),
                           duplicate.second.value(PersonCatalog::IdKey).toString()};
    };
    std::sort(duplicates.begin(), duplicates.end(), [&sortKey](const Duplicate &a, const Duplicate &b) {
        return sortKey(a) < sortKey(b);
    });

    QJsonArray json;
    QString text;
    for (const Duplicate &duplicate : qAsConst(duplicates)) {
        json.append(QJsonObject{{s_firstKey, duplicate.first}, {s_secondKey, duplicate.second}, {s_reasonsKey, duplicate.reasons}});
        text += duplicate.first.value(PersonCatalog::NameKey).toString() + QLatin1String(": ") + duplicate.first.value(PersonCatalog::IdKey).toString()
            + QLatin1String("  ~  ") + duplicate.second.value(PersonCatalog::IdKey).toString() + QLatin1String("  (") + duplicate.reasonTitles
            + QLatin1String(")\n");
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
