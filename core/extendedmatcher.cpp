#include "extendedmatcher.h"

#include "namenormalizer.h"

#include <algorithm>

using namespace Orvel;

namespace
{
void addRow(QHash<QString, QVector<int>> *rowsOfKey, const QString &key, int row)
{
    if (key.isEmpty()) {
        return;
    }
    QVector<int> &rows = (*rowsOfKey)[key];
    // A person listing one address twice is entered once.
    if (rows.isEmpty() || rows.constLast() != row) {
        rows.append(row);
    }
}

void addRows(const QHash<QString, QVector<int>> &rowsOfKey, const QString &key, int endRow, QVector<int> *rows)
{
    const auto found = rowsOfKey.constFind(key);
    if (found == rowsOfKey.cend()) {
        return;
    }
    for (const int row : *found) {
        if (row >= endRow) {
            break;
        }
        rows->append(row);
    }
}

// Numbers that differ only in blanks and punctuation are one number to the parser: such
// a number is parsed by its digits, with its leading plus; any other by its whole text.
QString parseKeyOf(const QString &number)
{
    static const QString punctuation = QStringLiteral(" -./()");
    const QString text = number.trimmed();
    QString key;
    key.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            key.append(c);
        } else if (c == QLatin1Char('+') && i == 0) {
            key.append(c);
        } else if (!punctuation.contains(c)) {
            return number;
        }
    }
    return key;
}

bool shareAny(const QStringList &a, const QStringList &b)
{
    return std::any_of(a.cbegin(), a.cend(), [&b](const QString &value) {
        return b.contains(value);
    });
}


// Whether the words of one name stand for those of the other: equal words pair up,
// then each remaining one-letter word takes a remaining word it is the initial of
// ("J. Doe" and "John Doe"). At least one whole word must be equal.
bool wordsAgree(const QStringList &a, const QStringList &b)
{
    if (a.isEmpty() || b.isEmpty() || a.size() != b.size()) {
        return false;
    }
    QStringList restA;
    QStringList restB = b;
    int equal = 0;
    for (const QString &word : a) {
        const int found = restB.indexOf(word);
        if (found >= 0) {
            restB.removeAt(found);
            ++equal;
        } else {
            restA.append(word);
        }
    }
    if (equal == 0) {
        return false;
    }
    for (const QString &word : qAsConst(restA)) {
        const auto other = std::find_if(restB.begin(), restB.end(), [&word](const QString &candidate) {
            return (word.size() == 1 && candidate.startsWith(word)) || (candidate.size() == 1 && word.startsWith(candidate));
        });
        if (other == restB.end()) {
            return false;
        }
        restB.erase(other);
    }
    return true;
}
}

ExtendedMatcher::ExtendedMatcher(const QVector<PersonEvidence> &persons, const QSet<ContactPair> &distinctPairs, const QString &region)
    : m_phones(region)
{
    const NameNormalizer names;
    m_rows.reserve(persons.size());
    QHash<QString, int> rowOfContact;
    for (int row = 0; row < persons.size(); ++row) {
        const PersonEvidence &person = persons.at(row);
        Keys keys;
        keys.name = person.name;
        keys.words = names.words(person.name);
        keys.nameKey = NameNormalizer::keyOf(keys.words);
        addRow(&m_rowsOfName, keys.nameKey, row);
        for (const QString &email : person.emails) {
            const QString folded = email.trimmed().toCaseFolded();
            if (!folded.isEmpty() && !keys.emails.contains(folded)) {
                keys.emails.append(folded);
                addRow(&m_rowsOfEmail, folded, row);
            }
        }
        for (const QString &number : person.phoneNumbers) {
            const QString tail = PhoneNormalizer::tailOf(number);
            if (!tail.isEmpty()) {
                keys.phones.append({number, tail, parseKeyOf(number), m_phones.mayRead(number)});
                addRow(&m_rowsOfPhoneTail, tail, row);
            }
        }
        m_rows.append(keys);
        if (!distinctPairs.isEmpty()) {
            for (const QString &contact : person.contactUris) {
                rowOfContact.insert(contact, row);
            }
        }
    }
    for (const ContactPair &pair : distinctPairs) {
        const auto first = rowOfContact.constFind(pair.first);
        const auto second = rowOfContact.constFind(pair.second);
        if (first != rowOfContact.cend() && second != rowOfContact.cend()) {
            m_distinctRows[*first].insert(*second);
            m_distinctRows[*second].insert(*first);
        }
    }
}

ExtendedMatcher::~ExtendedMatcher() = default;

QVector<ExtendedMatcher::Candidate> ExtendedMatcher::earlierMatches(int row) const
{
    return matches(row, row);
}

QVector<ExtendedMatcher::Candidate> ExtendedMatcher::matchesOf(int row) const
{
    return matches(row, m_rows.size());
}

ExtendedMatcher::ContactPair ExtendedMatcher::contactPair(const QString &a, const QString &b)
{
    return a < b ? ContactPair(a, b) : ContactPair(b, a);
}

QVector<ExtendedMatcher::Candidate> ExtendedMatcher::matches(int row, int endRow) const
{
    const Keys &keys = m_rows.at(row);
    QVector<int> rows;
    addRows(m_rowsOfName, keys.nameKey, endRow, &rows);
    for (const QString &email : keys.emails) {
        addRows(m_rowsOfEmail, email, endRow, &rows);
    }
    for (const Phone &phone : keys.phones) {
        addRows(m_rowsOfPhoneTail, phone.tail, endRow, &rows);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    QVector<Candidate> candidates;
    for (const int other : qAsConst(rows)) {
        Candidate candidate;
        if (other != row && rate(row, other, &candidate)) {
            candidates.append(candidate);
        }
    }
    return candidates;
}

const PhoneNormalizer::Number &ExtendedMatcher::normalized(const Phone &phone) const
{
    // Parsing is by far the dearest step: only numbers whose tails meet another's are
    // parsed, each once.
    auto found = m_numbers.find(phone.parseKey);
    if (found == m_numbers.end()) {
        found = m_numbers.insert(phone.parseKey, m_phones.normalize(phone.parseKey));
    }
    return *found;
}

bool ExtendedMatcher::sharePhone(const Keys &a, const Keys &b) const
{
    for (const Phone &phone : a.phones) {
        for (const Phone &other : b.phones) {
            if (phone.tail != other.tail) {
                continue;
            }
            // One parse key is one number, whatever the parser makes of it; equal tails
            // decide when either number is unreadable, and only two readable numbers
            // need parsing.
            if (phone.parseKey == other.parseKey || !phone.mayRead || !other.mayRead
                || PhoneNormalizer::sameNumber(normalized(phone), normalized(other))) {
                return true;
            }
        }
    }
    return false;
}

bool ExtendedMatcher::rate(int row, int other, Candidate *candidate) const
{
    const auto distinct = m_distinctRows.constFind(row);
    if (distinct != m_distinctRows.cend() && distinct->contains(other)) {
        return false;
    }
    const Keys &a = m_rows.at(row);
    const Keys &b = m_rows.at(other);
    const bool sameName = !a.name.isEmpty() && a.name == b.name;
    const bool sameNameKey = !a.nameKey.isEmpty() && a.nameKey == b.nameKey;
    const bool similarName = !sameName && (sameNameKey || wordsAgree(a.words, b.words));
    const bool sharedEmail = shareAny(a.emails, b.emails);
    const bool sharedPhone = sharePhone(a, b);

    // A number shared under two other names is a household's or an office's: people
    // rarely change their whole name, so that alone proposes nothing.
    const bool otherNames = !a.words.isEmpty() && !b.words.isEmpty() && !sameNameKey && !similarName;
    if (!sharedEmail && otherNames) {
        return false;
    }
    if (!sharedEmail && !sharedPhone) {
        // The name alone, against addresses or numbers that both have and that differ.
        const bool contradicted = (!a.emails.isEmpty() && !b.emails.isEmpty()) || (!a.phones.isEmpty() && !b.phones.isEmpty());
        if (!sameNameKey || contradicted) {
            return false;
        }
    }

    candidate->row = other;
    candidate->reasons.clear();
    if (sameName) {
        candidate->reasons.append(Match::NameMatch);
    } else if (similarName) {
        candidate->reasons.append(Match::SimilarNameMatch);
    }
    if (sharedEmail) {
        candidate->reasons.append(Match::EmailMatch);
    }
    if (sharedPhone) {
        candidate->reasons.append(Match::PhoneMatch);
    }
    // One name of two or more words, borne by few: a phone shared under it is the person's own.
    const bool distinctiveName =
        sameNameKey && a.words.size() >= 2 && m_rowsOfName.value(a.nameKey).size() <= s_commonNameRows;
    const bool strong = sharedEmail || (sharedPhone && distinctiveName);
    candidate->confidence = strong ? Match::StrongConfidence : Match::WeakConfidence;
    return true;
}
