// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_MATCH_H
#define ORVEL_MATCH_H

#include <LumoPeople/lumopeople_export.h>

#include <LumoPeopleBackend/abstractcontact.h>

#include <QList>
#include <QMetaType>
#include <QPersistentModelIndex>
#include <QStringList>

namespace Orvel
{
/**
 * Two top-level rows of a persons model that look like the same human being, and why.
 *
 * A plain value: the fields are public. After construction firstIndex is never greater
 * than secondIndex, so the order in which the rows were passed does not matter.
 */
class LUMOPEOPLE_EXPORT Match
{
    Q_GADGET
public:
    // A fixed underlying type: reasons added later, or read from elsewhere, stay valid values.
    enum MatchReason : int {
        NameMatch = 0,
        EmailMatch = 1,
        /** The same phone number, however it is written. */
        PhoneMatch = 2,
        /** Names that differ only in case, accents, punctuation, word order or initials. */
        SimilarNameMatch = 3,
    };
    Q_ENUM(MatchReason)

    /** How sure a match is that both rows are one human being. */
    enum Confidence : int {
        /** A hint worth a look: names alone, or a phone shared under a name that may be a relative's (initials) or none. */
        WeakConfidence = 0,
        /** Evidence people rarely share: the same e-mail address, or the same phone under the same name. */
        StrongConfidence = 1,
    };
    Q_ENUM(Confidence)

    /** No reasons and two invalid indexes. */
    Match();
    /** A match of rows @p a and @p b, stored in canonical order. */
    Match(const QList<MatchReason> &reasons, const QPersistentModelIndex &a, const QPersistentModelIndex &b);
    /** The same, with the confidence the evidence gives; the other constructors give WeakConfidence. */
    Match(const QList<MatchReason> &reasons, const QPersistentModelIndex &a, const QPersistentModelIndex &b, Confidence confidence);

    /** Equal reasons in the same order, and the same two rows. */
    bool operator==(const Match &other) const;
    /** Orders by the first row, then by the second; the reasons take no part. */
    bool operator<(const Match &other) const;

    /** How sure the match is; not compared by == and <. */
    Confidence confidence() const;

    /** The translated title of each reason, in order; values outside MatchReason are skipped. */
    QStringList matchReasons() const;

    /** The property of @p contact that @p reason compares, as text: the e-mail address for EmailMatch, else the name. */
    static QString matchValue(MatchReason reason, const AbstractContact::Ptr &contact);

    /**
     * The match rule: NameMatch when @p first has a name and @p second's name equals it
     * under QVariant equality; otherwise no reason. The first contact's name decides
     * whether the second is consulted at all, so the order matters. A null contact
     * counts as a contact without a name.
     */
    static QList<MatchReason> matchAt(const AbstractContact::Ptr &first, const AbstractContact::Ptr &second);

    QList<MatchReason> reasons;
    QPersistentModelIndex firstIndex;
    QPersistentModelIndex secondIndex;

private:
    Confidence m_confidence = WeakConfidence;
};
}

Q_DECLARE_METATYPE(Orvel::Match)

#endif
