// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_EXTENDEDMATCHER_H
#define ORVEL_EXTENDEDMATCHER_H

#include <LumoPeople/lumopeople_export.h>

#include "match.h"
#include "namenormalizer.h"
#include "phonenormalizer.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <vector>

namespace Orvel
{
/** What one person row shows of itself to the extended duplicates search; internal. */
struct PersonEvidence {
    QString name;
    QStringList emails;
    QStringList phoneNumbers;
    /** The URIs of its contacts; only needed when some pairs are declared distinct. */
    QStringList contactUris;
};

/**
 * The extended match rule over a whole list of persons; internal.
 *
 * Names are compared in normal form (NameNormalizer), e-mail addresses regardless of
 * case, phone numbers as numbers (PhoneNormalizer). Rows meet only through what they
 * share: a name key, an e-mail address or the tail of a phone number, each kept in a
 * hash, so the work grows with the matches and not with the pairs. A pair is
 *  - strong when it shares an e-mail address, or a phone number under one name of two
 *    or more words that few persons bear;
 *  - weak when it shares a phone number otherwise (one of them nameless, or a name
 *    written with initials, which a household may share), or only the name;
 *  - no match when only the name agrees while both have e-mail addresses, or both
 *    phone numbers, and none of them is shared; when only a phone number is shared
 *    under two names that neither equal nor resemble each other (a household); or when
 *    any contact of one was declared a different person than any contact of the other.
 */
class LUMOPEOPLE_EXPORT ExtendedMatcher
{
public:
    /** More persons than this bearing one name make it a common name. */
    static constexpr int s_commonNameRows = 8;

    /** A pair of contact URIs declared different persons, smaller URI first. */
    using ContactPair = QPair<QString, QString>;

    struct Candidate {
        int row;
        QList<Match::MatchReason> reasons;
        Match::Confidence confidence;
    };

    /** Reads phone numbers without country code as numbers of @p region. */
    explicit ExtendedMatcher(const QString &region = PhoneNormalizer::systemRegion());
    ~ExtendedMatcher();
    Q_DISABLE_COPY(ExtendedMatcher)

    /** Makes room for @p rows rows. */
    void reserve(int rows);

    /** Adds @p person as the next row: taken in while the caller has it at hand. */
    void addPerson(const PersonEvidence &person);

    /**
     * Brings the rows together by what they share, for the searches below; a row
     * never matches one that has a contact declared a different person in
     * @p distinctPairs. Called once, after the last addPerson().
     */
    void indexRows(const QSet<ContactPair> &distinctPairs = {});

    /** The rows before @p row, ascending, that match it. */
    QVector<Candidate> earlierMatches(int row) const;

    /** Every row other than @p row, ascending, that matches it. */
    QVector<Candidate> matchesOf(int row) const;

    /** @p a and @p b in the order the declared pairs keep them. */
    static ContactPair contactPair(const QString &a, const QString &b);

private:
    // A name key, an e-mail address or a phone number's parse key in normal form: a
    // stretch of m_texts.
    struct Text {
        int begin;
        int size;
    };
    // A phone number: the text it is parsed by and its hash, its tail as a number,
    // where the entries of its tail start in m_byPhoneTail (-1 when no other row has
    // that tail, or an earlier number of its row has it), and whether the parser may
    // read it at all.
    struct Phone {
        Text parseKey;
        quint32 parseKeyHash;
        quint32 tail;
        int group;
        bool mayRead;
    };
    // A row's evidence in normal form; its e-mail addresses and phone numbers are the
    // ranges of m_emails and m_phoneList up to the next row's.
    struct Keys {
        QString name;
        // Tells most different names apart without reading them.
        quint32 nameHash;
        Text nameKey;
        int words;
        int firstEmail;
        int firstPhone;
        // Whether more than s_commonNameRows rows have this row's name key.
        bool commonName;
        // Where the entries of the name key start in m_byName; -1 when no other row has it.
        int nameGroup;
    };
    // A row under one hash of a name key, an e-mail address or a phone tail, and the
    // row, address or number it stands for; kept in vectors sorted by hash, then row,
    // where the rows of one key lie together.
    struct Entry {
        quint32 key;
        int row;
        int item;
    };
    using Index = std::vector<Entry>;

    QVector<Candidate> matches(int row, int endRow) const;
    QStringView textOf(Text text) const;
    bool rate(int row, int other, Candidate *candidate) const;
    const PhoneNormalizer::Number &normalized(const Phone &phone) const;
    int emailsEnd(int row) const;
    int phonesEnd(int row) const;
    bool shareEmail(int row, int other) const;
    bool sharePhone(int row, int other) const;
    void markCommonNames();

    const PhoneNormalizer m_phones;
    const NameNormalizer m_names;
    QVector<Keys> m_rows;
    // The name keys, e-mail addresses and parse keys of all rows, one after the other:
    // a search makes one string for them, not one each.
    QString m_texts;
    QVector<Text> m_emails;
    // Where the entries of each address start in m_byEmail; -1 when no other row has it.
    QVector<int> m_emailGroups;
    QVector<Phone> m_phoneList;
    Index m_byName;
    Index m_byEmail;
    Index m_byPhoneTail;
    // Each number parsed once per search, by its parse key; filled as pairs meet.
    mutable QHash<QStringView, PhoneNormalizer::Number> m_numbers;
    // The row of each contact, while rows are added; only kept for the declared pairs.
    QHash<QString, int> m_rowOfContact;
    // Rows declared different persons, for the few rows that have any.
    QHash<int, QSet<int>> m_distinctRows;
    // Whether indexRows() ran: rows are indexed once, all of them.
    bool m_indexed = false;
};
}

Q_DECLARE_TYPEINFO(Orvel::PersonEvidence, Q_MOVABLE_TYPE);

#endif
