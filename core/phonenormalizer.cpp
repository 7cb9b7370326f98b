// SPDX-License-Identifier: LGPL-2.1-or-later
#include "phonenormalizer.h"

#include <QLocale>

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>

using namespace Orvel;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace
{
// Reduces phone numbers to comparable forms with libphonenumber. normalize() always takes the tail
// of digits and adds the E.164 form when mayRead() lets the number through and parsing succeeds;
// sameNumber() then prefers E.164 and falls back to the tails. surelySame() and tailKeyOf() work
// on the raw text without the parser, so their answers have to agree with the parsed path.
const QString s_unknownRegion = QStringLiteral("ZZ");
const QChar s_localeSeparator = QLatin1Char('_');
// The signs by which the parser takes a number to start with its country code.
const QChar s_plus = QLatin1Char('+');
const QChar s_fullwidthPlus = QChar(0xff0b);
}

PhoneNormalizer::PhoneNormalizer(const QString &region)
    : m_region(region.toStdString())
    , m_regionKnown(PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(m_region) != 0)
{
    const PhoneNumberUtil *const util = PhoneNumberUtil::GetInstance();
    const int countryCode = util->GetCountryCodeForRegion(m_region);
    std::string mainRegion;
    util->GetRegionCodeForCountryCode(countryCode, &mainRegion);
    // Regions can share a country code: "CA" has code 1, whose main region is "US", so both fields
    // stay empty and surelySame() answers false. An unknown region has code 0, which maps back to
    // "ZZ", so equality alone would let "ZZ" pass.
    if (m_regionKnown && mainRegion == m_region) {
        std::string trunkPrefix;
        util->GetNddPrefixForRegion(m_region, true, &trunkPrefix);
        m_countryCode = QString::number(countryCode);
        m_trunkPrefix = QString::fromStdString(trunkPrefix);
    }
}

PhoneNormalizer::Number PhoneNormalizer::normalize(const QString &number) const
{
    Number result;
    result.tail = tailOf(number);
    if (!mayRead(number)) {
        return result;
    }

    const PhoneNumberUtil *const util = PhoneNumberUtil::GetInstance();
    PhoneNumber parsed;
    // A failure leaves e164 empty but keeps the tail, so sameNumber() can still compare the
    // number.
    if (util->Parse(number.toStdString(), m_region, &parsed) == PhoneNumberUtil::NO_PARSING_ERROR && util->IsPossibleNumber(parsed)) {
        std::string e164;
        util->Format(parsed, PhoneNumberUtil::E164, &e164);
        result.e164 = QString::fromStdString(e164);
    }
    return result;
}

bool PhoneNormalizer::mayRead(QStringView number) const
{
    return m_regionKnown || number.contains(s_plus) || number.contains(s_fullwidthPlus);
}

bool PhoneNormalizer::surelySame(QStringView international, QStringView national) const
{
    if (m_countryCode.isEmpty() || !international.startsWith(s_plus) || !international.mid(1).startsWith(m_countryCode)) {
        return false;
    }
    const auto isDigit = [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    };
    // Both are then read with the same metadata from the same digits.
    const QStringView rest = international.mid(1 + m_countryCode.size());
    // With country code 49, "+4930123456" leaves "30123456", which matches the same national
    // digits. "4930123" is refused even when equal to the rest, since the parser might strip its
    // leading 49.
    return !national.isEmpty() && national == rest && std::all_of(national.cbegin(), national.cend(), isDigit)
        && !national.startsWith(QLatin1Char('0')) && (m_trunkPrefix.isEmpty() || !national.startsWith(m_trunkPrefix))
        && !national.startsWith(m_countryCode);
}

QString PhoneNormalizer::tailOf(const QString &number)
{
    QString digits;
    for (const QChar c : number) {
        if (c.isDigit()) {
            digits.append(QChar(QLatin1Char(char('0' + c.digitValue()))));
        }
    }
    return digits.right(s_tailDigits);
}

quint32 PhoneNormalizer::tailKeyOf(QStringView number)
{
    // The count of digits above the value tells "0123" from "123".
    constexpr quint32 tailModulus = 10000000;
    static_assert(s_tailDigits == 7, "the modulus keeps the tail's digits");
    constexpr int countShift = 24;
    quint32 value = 0;
    int digits = 0;
    for (const QChar c : number) {
        if (c.isDigit()) {
            // Most numbers are written in ASCII digits, which need no table.
            const bool ascii = c.unicode() <= '9';
            // Reducing at every step keeps the last seven digits and holds the intermediate value
            // below 100000000, so a long number cannot overflow.
            value = (value * 10 + quint32(ascii ? c.unicode() - '0' : c.digitValue())) % tailModulus;
            digits = qMin(digits + 1, s_tailDigits);
        }
    }
    // The value stays below 2^24, so the count never overlaps it: "0123" gives 4 * 2^24 + 123,
    // "123" gives 3 * 2^24 + 123.
    return digits == 0 ? 0 : (quint32(digits) << countShift) | value;
}

bool PhoneNormalizer::sameNumber(const Number &a, const Number &b)
{
    // Two readable numbers with equal tails but different country codes stay different.
    if (!a.e164.isEmpty() && !b.e164.isEmpty()) {
        return a.e164 == b.e164;
    }
    return !a.tail.isEmpty() && a.tail == b.tail;
}

QString PhoneNormalizer::systemRegion()
{
    // "de_DE", "en_US"; "C" names no country.
    const QString name = QLocale::system().name();
    const int separator = name.indexOf(s_localeSeparator);
    return separator < 0 ? s_unknownRegion : name.mid(separator + 1);
}
