// SPDX-License-Identifier: LGPL-2.1-or-later
#include "extendedmatcher.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

using namespace Orvel;

namespace
{
using ParseKey = QVarLengthArray<QChar, 32>;

// Keys meet by hash; texts whose hashes collide are told apart wherever it matters.
quint32 hashOf(QStringView text)
{
    return qHash(text);
}

QStringView viewOf(const ParseKey &key)
{
    return QStringView(key.constData(), key.size());
}

// Numbers that differ only in blanks and punctuation are one number to the parser: such
// a number is parsed by its digits, with its leading plus; any other by its whole text.
ParseKey parseKeyOf(const QString &number)
{
    constexpr std::u16string_view punctuation = u" -./()";
    const QStringView text = QStringView(number).trimmed();
    ParseKey key;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            key.append(c);
        } else if (c == QLatin1Char('+') && i == 0) {
            key.append(c);
        } else if (punctuation.find(c.unicode()) == punctuation.npos) {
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

// Sorts @p index by key, keeping the order of the entries of one key. The keys are
// hashes, so a radix sort by their bytes beats comparing them by far.
template<typename Index>
void sortByKey(Index *index)
{
    constexpr int digitBits = 8;
    constexpr size_t digits = size_t(1) << digitBits;
    Index sorted(index->size());
    for (int shift = 0; shift < int(sizeof(index->front().key) * 8); shift += digitBits) {
        const auto digitOf = [shift](const auto &entry) {
            return size_t(entry.key >> shift) & (digits - 1);
        };
        std::array<size_t, digits> starts{};
        for (const auto &entry : *index) {
            ++starts[digitOf(entry)];
        }
        // A byte that all keys share (the high ones of short keys) sorts nothing.
        if (std::find(starts.cbegin(), starts.cend(), index->size()) != starts.cend()) {
            continue;
        }
        size_t start = 0;
        for (size_t &count : starts) {
            start += std::exchange(count, start);
        }
        for (const auto &entry : *index) {
            sorted[starts[digitOf(entry)]++] = entry;
        }
        index->swap(sorted);
    }
}

// Sorts @p index, whose entries come in row order, and tells each item where the
// entries of its key start, or -1 when the key is its alone: most are, and their
// rows need not look for others.
template<typename Index, typename GroupOf>
void sortIntoGroups(Index *index, GroupOf groupOf)
{
    sortByKey(index);
    for (auto begin = index->cbegin(); begin != index->cend();) {
        const auto end = std::find_if(begin + 1, index->cend(), [begin](const auto &entry) {
            return entry.key != begin->key;
        });
        const int group = end - begin > 1 ? int(begin - index->cbegin()) : -1;
        for (auto it = begin; it != end; ++it) {
            groupOf(it->item) = group;
        }
        begin = end;
    }
}

// Appends @p email, trimmed and case-folded, to @p texts.
void appendFolded(QStringView email, QString *texts)
{
    const QStringView trimmed = email.trimmed();
    const bool ascii = std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
        return c.unicode() < 0x80;
    });
    if (!ascii) {
        texts->append(trimmed.toString().toCaseFolded());
        return;
    }
    for (const QChar c : trimmed) {
        texts->append(c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + ('a' - 'A')) : c);
    }
}

// The reasons of a candidate: one shared list for each way a pair can match, so that
// candidates and matches hold them without copies.
const QList<Match::MatchReason> &reasonsOf(bool sameName, bool similarName, bool sharedEmail, bool sharedPhone)
{
    static const auto lists = [] {
        std::array<QList<Match::MatchReason>, 12> lists;
        for (int i = 0; i < int(lists.size()); ++i) {
            const int name = i / 4;
            if (name > 0) {
                lists[size_t(i)].append(name == 1 ? Match::NameMatch : Match::SimilarNameMatch);
            }
            if (i & 2) {
                lists[size_t(i)].append(Match::EmailMatch);
            }
            if (i & 1) {
                lists[size_t(i)].append(Match::PhoneMatch);
            }
        }
        return lists;
    }();
    const int name = sameName ? 1 : similarName ? 2 : 0;
    return lists[size_t(name * 4 + (sharedEmail ? 2 : 0) + (sharedPhone ? 1 : 0))];
}

using Words = QVarLengthArray<QStringView, 8>;

// The words of a name key, sorted as it is.
Words wordsOf(QStringView nameKey)
{
    Words words;
    int begin = 0;
    for (int i = 0; i <= nameKey.size(); ++i) {
        if (i == nameKey.size() || nameKey.at(i) == QLatin1Char(' ')) {
            if (i > begin) {
                words.append(nameKey.mid(begin, i - begin));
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

ExtendedMatcher::ExtendedMatcher(const QString &region)
    : m_phones(region)
{
}

void ExtendedMatcher::reserve(int rows)
{
    m_rows.reserve(rows);
    m_byName.reserve(size_t(rows));
    m_byEmail.reserve(size_t(rows));
    m_byPhoneTail.reserve(size_t(rows));
    m_emails.reserve(rows);
    m_phoneList.reserve(rows);
}

void ExtendedMatcher::addPerson(const PersonEvidence &person)
{
    Q_ASSERT(!m_indexed);
    const int row = m_rows.size();
    Keys keys;
    keys.name = person.name;
    keys.nameHash = hashOf(person.name);
    keys.nameKey.begin = m_texts.size();
    m_names.appendKey(person.name, &m_texts);
    keys.nameKey.size = m_texts.size() - keys.nameKey.begin;
    const QStringView nameKey = textOf(keys.nameKey);
    keys.words = nameKey.isEmpty() ? 0 : int(std::count(nameKey.cbegin(), nameKey.cend(), QLatin1Char(' '))) + 1;
    keys.firstEmail = m_emails.size();
    keys.firstPhone = m_phoneList.size();
    keys.commonName = false;
    keys.nameGroup = -1;
    if (!nameKey.isEmpty()) {
        m_byName.push_back({hashOf(nameKey), row, row});
    }
    for (const QString &email : person.emails) {
        const Text folded{int(m_texts.size()), 0};
        appendFolded(email, &m_texts);
        const QStringView address = QStringView(m_texts).mid(folded.begin);
        const bool known = std::any_of(m_emails.cbegin() + keys.firstEmail, m_emails.cend(), [this, address](Text earlier) {
            return textOf(earlier) == address;
        });
        if (address.isEmpty() || known) {
            m_texts.truncate(folded.begin);
            continue;
        }
        m_byEmail.push_back({hashOf(address), row, int(m_emails.size())});
        m_emails.append({folded.begin, int(address.size())});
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
            m_byPhoneTail.push_back({tail, row, int(m_phoneList.size())});
        }
        const ParseKey parseKey = parseKeyOf(number);
        m_phoneList.append({{int(m_texts.size()), int(parseKey.size())}, hashOf(viewOf(parseKey)), tail, -1, m_phones.mayRead(number)});
        m_texts.append(parseKey.constData(), parseKey.size());
    }
    m_rows.append(keys);
    for (const QString &contact : person.contactUris) {
        m_rowOfContact.insert(contact, row);
    }
}

void ExtendedMatcher::indexRows(const QSet<ContactPair> &distinctPairs)
{
    Q_ASSERT(!m_indexed);
    m_indexed = true;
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
    markCommonNames();
    for (const ContactPair &pair : distinctPairs) {
        const auto first = m_rowOfContact.constFind(pair.first);
        const auto second = m_rowOfContact.constFind(pair.second);
        if (first != m_rowOfContact.cend() && second != m_rowOfContact.cend()) {
            m_distinctRows[*first].insert(*second);
            m_distinctRows[*second].insert(*first);
        }
    }
    m_rowOfContact.clear();
}

void ExtendedMatcher::markCommonNames()
{
    // Only a hash that more rows bear than a common name has can stand for one. Its
    // rows nearly always bear one name; names whose hashes collide are told apart by
    // their text.
    for (auto begin = m_byName.cbegin(); begin != m_byName.cend();) {
        const auto end = std::find_if(begin, m_byName.cend(), [begin](const Entry &entry) {
            return entry.key != begin->key;
        });
        if (end - begin > s_commonNameRows) {
            const auto rowsOf = [this, begin, end](QStringView key) {
                return std::count_if(begin, end, [this, key](const Entry &entry) {
                    return textOf(m_rows.at(entry.row).nameKey) == key;
                });
            };
            const bool oneName = rowsOf(textOf(m_rows.at(begin->row).nameKey)) == end - begin;
            for (auto it = begin; it != end; ++it) {
                m_rows[it->row].commonName = oneName || rowsOf(textOf(m_rows.at(it->row).nameKey)) > s_commonNameRows;
            }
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

QStringView ExtendedMatcher::textOf(Text text) const
{
    return QStringView(m_texts).mid(text.begin, text.size);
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
    const QStringView key = textOf(phone.parseKey);
    auto found = m_numbers.find(key);
    if (found == m_numbers.end()) {
        found = m_numbers.insert(key, m_phones.normalize(key.toString()));
    }
    return *found;
}

bool ExtendedMatcher::shareEmail(int row, int other) const
{
    // Addresses of one hash share a group; only those are compared.
    const auto sameAddress = [this](int email, int otherEmail) {
        const int group = m_emailGroups.at(email);
        return group >= 0 && group == m_emailGroups.at(otherEmail) && textOf(m_emails.at(email)) == textOf(m_emails.at(otherEmail));
    };
    for (int email = m_rows.at(row).firstEmail, end = emailsEnd(row); email < end; ++email) {
        for (int otherEmail = m_rows.at(other).firstEmail, otherEnd = emailsEnd(other); otherEmail < otherEnd; ++otherEmail) {
            if (sameAddress(email, otherEmail)) {
                return true;
            }
        }
    }
    return false;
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
            const QStringView key = textOf(phone.parseKey);
            const QStringView otherKey = textOf(otherPhone.parseKey);
            if (phone.parseKeyHash == otherPhone.parseKeyHash && key == otherKey) {
                return true;
            }
            if (m_phones.surelySame(key, otherKey) || m_phones.surelySame(otherKey, key)) {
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
    const bool sameName = a.nameHash == b.nameHash && !a.name.isEmpty() && a.name == b.name;
    const QStringView nameKey = textOf(a.nameKey);
    const QStringView otherNameKey = textOf(b.nameKey);
    // Name keys of one hash share a group; only those are compared.
    const bool sameNameKey = a.nameGroup >= 0 && a.nameGroup == b.nameGroup && nameKey == otherNameKey;
    const bool similarName = !sameName && (sameNameKey || (a.words == b.words && wordsAgree(wordsOf(nameKey), wordsOf(otherNameKey))));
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
    candidate->reasons = reasonsOf(sameName, similarName, sharedEmail, sharedPhone);
    // One name of two or more words, borne by few: a phone shared under it is the person's own.
    const bool distinctiveName = sameNameKey && a.words >= 2 && !a.commonName;
    const bool strong = sharedEmail || (sharedPhone && distinctiveName);
    candidate->confidence = strong ? Match::StrongConfidence : Match::WeakConfidence;
    return true;
}
