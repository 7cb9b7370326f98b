// SPDX-License-Identifier: LGPL-2.1-or-later
#include "match.h"

#include "namebuckets.h"

#include <LumoI18n/vlocalizedstring.h>

using namespace Orvel;

// A match holds two row indexes, the reasons they were paired and a confidence. Construction puts
// the indexes in order, and both comparisons build on that. The static functions work on contacts
// instead: one applies the plain name rule, the other fetches the text to show for a reason.
Match::Match() = default;

Match::Match(const QList<MatchReason> &reasons, const QPersistentModelIndex &a, const QPersistentModelIndex &b)
    : reasons(reasons)
    , firstIndex(a)
    , secondIndex(b)
{
    // Rows 5 and 2 of one model are stored as 2 and 5. Without the swap, the same pair passed the
    // other way round would compare unequal and sort elsewhere.
    if (secondIndex < firstIndex) {
        qSwap(firstIndex, secondIndex);
    }
}

Match::Match(const QList<MatchReason> &reasons, const QPersistentModelIndex &a, const QPersistentModelIndex &b, Confidence confidence)
    : Match(reasons, a, b)
{
    // Assigned in the body because a delegating constructor cannot initialize members itself.
    m_confidence = confidence;
}

Match::Confidence Match::confidence() const
{
    return m_confidence;
}

bool Match::operator==(const Match &other) const
{
    return reasons == other.reasons && firstIndex == other.firstIndex && secondIndex == other.secondIndex;
}

// Two matches of the same rows with different reasons are unequal, yet neither is less, so an
// ordered container keyed by this keeps just one.
bool Match::operator<(const Match &other) const
{
    if (firstIndex < other.firstIndex) {
        return true;
    }
    return firstIndex == other.firstIndex && secondIndex < other.secondIndex;
}

QStringList Match::matchReasons() const
{
    // The context stays a literal in each call: the message extraction reads it from there.
    QStringList titles;
    for (const MatchReason reason : reasons) {
        // Without a default branch, an unlisted value adds no title; the result can then be
        // shorter than the reasons, so don't pair them by position.
        switch (reason) {
        case NameMatch:
            titles.append(vi18ndc(LUMO_TRANSLATION_DOMAIN, "@title:column", "Name").toString());
            break;
        case EmailMatch:
            titles.append(vi18ndc(LUMO_TRANSLATION_DOMAIN, "@title:column", "E-mail").toString());
            break;
        case PhoneMatch:
            titles.append(vi18ndc(LUMO_TRANSLATION_DOMAIN, "@title:column", "Phone").toString());
            break;
        case SimilarNameMatch:
            titles.append(vi18ndc(LUMO_TRANSLATION_DOMAIN, "@title:column", "Similar name").toString());
            break;
        }
    }
    return titles;
}

QString Match::matchValue(MatchReason reason, const AbstractContact::Ptr &contact)
{
    if (!contact) {
        return QString();
    }
    const QString &key = reason == EmailMatch ? AbstractContact::EmailProperty : AbstractContact::NameProperty;
    return contact->customProperty(key).toString();
}

QList<Match::MatchReason> Match::matchAt(const AbstractContact::Ptr &first, const AbstractContact::Ptr &second)
{
    const QVariant firstName = NameBuckets::nameOf(first);
    // A first contact without a name matches nothing; the second is then not consulted.
    if (!firstName.isValid() || !NameBuckets::namesMatch(firstName, NameBuckets::nameOf(second))) {
        return {};
    }
    return {NameMatch};
}
