#include "extendedmatcher.h"

#include "namenormalizer.h"

#include <QVarLengthArray>

#include <algorithm>
#include <functional>
#include <string_view>

using namespace Orvel;

namespace
{
using ParseKey = QVarLengthArray<QChar, 32>;

quint64 hashOf(QStringView text)
{
    return std::hash<std::u16string_view>()(std::u16string_view(reinterpret_cast<const char16_t *>(text.data()), size_t(text.size())));
}

QStringView viewOf(const ParseKey &key)
{
    return QStringView(key.constData(), key.size());
}

// Numbers that differ only in blanks and punctuation are one number to the parser: such
// a number is parsed by its digits, with its leading plus; any other by its whole text.
ParseKey parseKeyOf(const QString &number)
{
    static const QString punctuation = QStringLiteral(" -./()");
    const QStringView text = QStringView(number).trimmed();
    ParseKey key;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            key.append(c);
        } else if (c == QLatin1Char('+') && i == 0) {
            key.append(c);
        } else if (!punctuation.contains(c)) {
            key.clear();
            key.append(number.constData(), number.size());
            return key;
        }
    }
    return key;
}

// The rows of the key whose entries start at @p group, before @p endRow, ascending,
// appended to @p rows.
template<typename Index, typename Rows>
void addRows(const Index &index, int group, int endRow, Rows *rows)
{
    if (group < 0) {
        return;
    }
    const auto key = index[size_t(group)].key;
    for (auto it = index.cbegin() + group; it != index.cend() && it->key == key && it->row < endRow; ++it) {
        rows->append(it->row);
    }
}

// Sorts @p index and tells each item where the entries of its key start.
template<typename Index, typename GroupOf>
void sortIntoGroups(Index *index, GroupOf groupOf)
{
    std::sort(index->begin(), index->end());
    int group = 0;
    for (int i = 0, size = int(index->size()); i < size; ++i) {
        if (index->at(size_t(i)).key != index->at(size_t(group)).key) {
            group = i;
        }
        groupOf(index->at(size_t(i)).item) = group;
    }
}

using Words = QVarLengthArray<QStringView, 8>;

// The words of a name key, sorted as it is.
Words wordsOf(const QString &nameKey)
{
    Words words;
    int begin = 0;
    for (int i = 0; i <= nameKey.size(); ++i) {
        if (i == nameKey.size() || nameKey.at(i) == QLatin1Char(' ')) {
            if (i > begin) {
                words.append(QStringView(nameKey).mid(begin, i - begin));
            }
            begin = i + 1;
        }
    }
    return words;
}

// Whether the words of one name stand for those of the other: equal words pair up,
// then each remaining one-letter word takes a remaining word it is the initial of
// ("J. Doe" and "John Doe"). At least one whole word must be equal.
bool wordsAgree(const Words &a, const Words &b)
{
    if (a.isEmpty() || b.isEmpty() || a.size() != b.size()) {
        return false;
    }
    Words restA;
    Words restB = b;
    int equal = 0;
    for (const QStringView word : a) {
        const auto found = std::find(restB.begin(), restB.end(), word);
        if (found != restB.end()) {
            restB.erase(found);
            ++equal;
        } else {
            restA.append(word);
        }
    }
    if (equal == 0) {
        return false;
    }
    for (const QStringView word : qAsConst(restA)) {
        const auto other = std::find_if(restB.begin(), restB.end(), [word](QStringView candidate) {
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
    const int rowCount = persons.size();
    m_rows.reserve(rowCount);
    m_byName.reserve(size_t(rowCount));
    m_emails.reserve(rowCount);
    m_phoneList.reserve(rowCount);
    QHash<QString, int> rowOfContact;
    for (int row = 0; row < rowCount; ++row) {
        const PersonEvidence &person = persons.at(row);
        Keys keys;
        keys.name = person.name;
        keys.nameKey = names.key(person.name);
        keys.words = keys.nameKey.isEmpty() ? 0 : int(keys.nameKey.count(QLatin1Char(' '))) + 1;
        keys.firstEmail = m_emails.size();
        keys.firstPhone = m_phoneList.size();
        keys.rowsOfName = 1;
        keys.nameGroup = -1;
        if (!keys.nameKey.isEmpty()) {
            m_byName.push_back({hashOf(keys.nameKey), row, row});
        }
        for (const QString &email : person.emails) {
            const QString folded = email.trimmed().toCaseFolded();
            if (!folded.isEmpty() && std::find(m_emails.cbegin() + keys.firstEmail, m_emails.cend(), folded) == m_emails.cend()) {
                m_byEmail.push_back({hashOf(folded), row, m_emails.size()});
                m_emails.append(folded);
            }
        }
        for (const QString &number : person.phoneNumbers) {
            const quint32 tail = PhoneNormalizer::tailKeyOf(number);
            if (tail == 0) {
                continue;
            }
            // A second number of the row with the same tail meets no other rows.
            const bool tailOfRow = std::none_of(m_phoneList.cbegin() + keys.firstPhone, m_phoneList.cend(), [tail](const Phone &phone) {
                return phone.tail == tail;
            });
            if (tailOfRow) {
                m_byPhoneTail.push_back({tail, row, m_phoneList.size()});
            }
            m_phoneList.append({number, tail, hashOf(viewOf(parseKeyOf(number))), -1, m_phones.mayRead(number)});
        }
        m_rows.append(keys);
        if (!distinctPairs.isEmpty()) {
            for (const QString &contact : person.contactUris) {
                rowOfContact.insert(contact, row);
            }
        }
    }
    m_emailGroups.fill(-1, m_emails.size());
    sortIntoGroups(&m_byName, [this](int row) -> int & {
        return m_rows[row].nameGroup;
    });
    sortIntoGroups(&m_byEmail, [this](int email) -> int & {
        return m_emailGroups[email];
    });
    sortIntoGroups(&m_byPhoneTail, [this](int phone) -> int & {
        return m_phoneList[phone].group;
    });
    countRowsOfNames();
    for (const ContactPair &pair : distinctPairs) {
        const auto first = rowOfContact.constFind(pair.first);
        const auto second = rowOfContact.constFind(pair.second);
        if (first != rowOfContact.cend() && second != rowOfContact.cend()) {
            m_distinctRows[*first].insert(*second);
            m_distinctRows[*second].insert(*first);
        }
    }
}

void ExtendedMatcher::countRowsOfNames()
{
    // The rows of one hash nearly always bear one name; names whose hashes collide are
    // told apart by their text.
    for (auto begin = m_byName.cbegin(); begin != m_byName.cend();) {
        const auto end = std::find_if(begin, m_byName.cend(), [begin](const Entry &entry) {
            return entry.key != begin->key;
        });
        const auto rowsOf = [this, begin, end](const QString &key) {
            return int(std::count_if(begin, end, [this, &key](const Entry &entry) {
                return m_rows.at(entry.row).nameKey == key;
            }));
        };
        const int rows = int(end - begin);
        const bool oneName = rowsOf(m_rows.at(begin->row).nameKey) == rows;
        for (auto it = begin; it != end; ++it) {
            m_rows[it->row].rowsOfName = oneName ? rows : rowsOf(m_rows.at(it->row).nameKey);
        }
        begin = end;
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
    QVarLengthArray<int, 32> rows;
    addRows(m_byName, keys.nameGroup, endRow, &rows);
    for (int email = keys.firstEmail, end = emailsEnd(row); email < end; ++email) {
        addRows(m_byEmail, m_emailGroups.at(email), endRow, &rows);
    }
    for (int phone = keys.firstPhone, end = phonesEnd(row); phone < end; ++phone) {
        addRows(m_byPhoneTail, m_phoneList.at(phone).group, endRow, &rows);
    }
    std::sort(rows.begin(), rows.end());
    rows.resize(int(std::unique(rows.begin(), rows.end()) - rows.begin()));

    QVector<Candidate> candidates;
    for (const int other : qAsConst(rows)) {
        Candidate candidate;
        if (other != row && rate(row, other, &candidate)) {
            candidates.append(candidate);
        }
    }
    return candidates;
}

int ExtendedMatcher::emailsEnd(int row) const
{
    return row + 1 < m_rows.size() ? m_rows.at(row + 1).firstEmail : m_emails.size();
}

int ExtendedMatcher::phonesEnd(int row) const
{
    return row + 1 < m_rows.size() ? m_rows.at(row + 1).firstPhone : m_phoneList.size();
}

const PhoneNormalizer::Number &ExtendedMatcher::normalized(const Phone &phone) const
{
    // Parsing is by far the dearest step: only readable numbers whose tails meet
    // another readable one's are parsed, each once.
    const ParseKey key = parseKeyOf(phone.text);
    const QString text(key.constData(), key.size());
    auto found = m_numbers.find(text);
    if (found == m_numbers.end()) {
        found = m_numbers.insert(text, m_phones.normalize(text));
    }
    return *found;
}

bool ExtendedMatcher::shareEmail(int row, int other) const
{
    const auto begin = m_emails.cbegin();
    const auto otherBegin = begin + m_rows.at(other).firstEmail;
    const auto otherEnd = begin + emailsEnd(other);
    return std::any_of(begin + m_rows.at(row).firstEmail, begin + emailsEnd(row), [otherBegin, otherEnd](const QString &email) {
        return std::find(otherBegin, otherEnd, email) != otherEnd;
    });
}

bool ExtendedMatcher::sharePhone(int row, int other) const
{
    for (int i = m_rows.at(row).firstPhone, end = phonesEnd(row); i < end; ++i) {
        const Phone &phone = m_phoneList.at(i);
        for (int j = m_rows.at(other).firstPhone, otherEnd = phonesEnd(other); j < otherEnd; ++j) {
            const Phone &otherPhone = m_phoneList.at(j);
            if (phone.tail != otherPhone.tail) {
                continue;
            }
            // Equal tails decide when either number is unreadable; one parse key is one
            // number, whatever the parser makes of it; only the rest needs parsing.
            if (!phone.mayRead || !otherPhone.mayRead) {
                return true;
            }
            const ParseKey key = parseKeyOf(phone.text);
            const ParseKey otherKey = parseKeyOf(otherPhone.text);
            if (phone.parseKeyHash == otherPhone.parseKeyHash && key == otherKey) {
                return true;
            }
            if (m_phones.surelySame(viewOf(key), viewOf(otherKey)) || m_phones.surelySame(viewOf(otherKey), viewOf(key))) {
                return true;
            }
            if (PhoneNormalizer::sameNumber(normalized(phone), normalized(otherPhone))) {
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
    const bool similarName = !sameName && (sameNameKey || (a.words == b.words && wordsAgree(wordsOf(a.nameKey), wordsOf(b.nameKey))));
    const bool sharedEmail = shareEmail(row, other);
    const bool sharedPhone = sharePhone(row, other);

    // A number shared under two other names is a household's or an office's: people
    // rarely change their whole name, so that alone proposes nothing.
    const bool otherNames = a.words > 0 && b.words > 0 && !sameNameKey && !similarName;
    if (!sharedEmail && otherNames) {
        return false;
    }
    if (!sharedEmail && !sharedPhone) {
        // The name alone, against addresses or numbers that both have and that differ.
        const bool contradicted = (a.firstEmail != emailsEnd(row) && b.firstEmail != emailsEnd(other))
            || (a.firstPhone != phonesEnd(row) && b.firstPhone != phonesEnd(other));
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
    const bool distinctiveName = sameNameKey && a.words >= 2 && a.rowsOfName <= s_commonNameRows;
    const bool strong = sharedEmail || (sharedPhone && distinctiveName);
    candidate->confidence = strong ? Match::StrongConfidence : Match::WeakConfidence;
    return true;
}
