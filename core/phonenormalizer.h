// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PHONENORMALIZER_H
#define ORVEL_PHONENORMALIZER_H

#include <LumoPeople/lumopeople_export.h>

#include <QString>
#include <QStringView>

namespace Orvel
{
/**
 * Brings phone numbers to a form in which two writings of one number are equal; internal.
 *
 * A number is read as written in the given region unless it carries its country code,
 * and given in E.164 form ("+15550113"). A number that cannot be read so, or is no
 * possible number, keeps only its last digits, which stand for it in comparisons.
 */
class LUMOPEOPLE_EXPORT PhoneNormalizer
{
public:
    /** The digits an unreadable number is compared by, and that bring numbers together. */
    static constexpr int s_tailDigits = 7;

    /** The normal form of one number. */
    struct Number {
        /** E.164, or empty when the number could not be read. */
        QString e164;
        /** The last s_tailDigits digits as written (all of them when fewer); empty without digits. */
        QString tail;
    };

    /** Reads numbers without country code as numbers of @p region, a two-letter code ("US", "DE"). */
    explicit PhoneNormalizer(const QString &region = systemRegion());

    Number normalize(const QString &number) const;

    /**
     * Whether normalize() may read @p number as a number; false only where it surely
     * cannot, found without parsing: a number without a plus sign in an unknown region.
     */
    bool mayRead(QStringView number) const;

    /**
     * Whether @p international ("+" and digits) and @p national (digits only) surely are
     * one number to sameNumber(), found without parsing: the national digits are the
     * international ones after the country code of the region, which is that code's
     * main region, and begin with nothing the parser might take for a prefix (0, the
     * trunk prefix, the country code). False means unsure, not different.
     */
    bool surelySame(QStringView international, QStringView national) const;

    /** The last s_tailDigits digits of @p number, cheaply: the key under which numbers meet. */
    static QString tailOf(const QString &number);

    /** tailOf() as a number, without making a string: equal for equal tails, 0 for none. */
    static quint32 tailKeyOf(QStringView number);

    /** Whether @p a and @p b are one number: equal E.164 forms, or equal tails when either could not be read. */
    static bool sameNumber(const Number &a, const Number &b);

    /** The country of the system locale; "ZZ", the unknown region, when it names none. */
    static QString systemRegion();

private:
    const std::string m_region;
    // Without a known region only numbers carrying their country code can be read.
    const bool m_regionKnown;
    // The region's country code and trunk prefix, for surelySame(); empty where it
    // cannot decide.
    QString m_countryCode;
    QString m_trunkPrefix;
};
}

#endif
