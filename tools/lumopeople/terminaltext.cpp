// SPDX-License-Identifier: LGPL-2.1-or-later
#include "terminaltext.h"

#include <QVector>

#include <algorithm>
#include <iterator>

namespace
{
// Makes text fit for one terminal line and counts the columns it takes. Escaping works on single
// UTF-16 units, which is enough because the characters it replaces all lie below 0x10000;
// measuring works on whole code points, since the table of wide characters reaches beyond that.
// Escapes change the width, so text to be printed escaped has to be measured after escaping.
struct Range {
    uint first;
    uint last;
};

// The East Asian Wide and Fullwidth characters of Unicode, merged into ranges.
const Range s_wide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},
    {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},
    {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x17000, 0x18CD5}, {0x18D00, 0x18D08}, {0x1AFF0, 0x1B2FB}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251},
    {0x1F260, 0x1F265}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF},
    {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Hangul vowels and final consonants join the syllable before them.
constexpr Range s_conjoiningJamo = {0x1160, 0x11FF};
constexpr uint s_softHyphen = 0x00AD;

// The bidirectional controls: marks, embeddings, overrides and isolates. Raw, they make a
// terminal show the rest of the line, IDs included, in another order than it is written.
const Range s_bidiControls[] = {{0x061C, 0x061C}, {0x200E, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}};

// Needs s_wide sorted in ascending order without overlaps, because it searches by halves. For
// 0x2615 the first range starting above it is the one at 0x2648; the range before that ends at
// 0x2615, so the character is wide, while 0x2616 lies past that end and is not.
bool isWide(uint codePoint)
{
    const auto after = std::upper_bound(std::begin(s_wide), std::end(s_wide), codePoint, [](uint value, const Range &range) {
        return value < range.first;
    });
    // A code point below the first range, such as a Latin letter, has no range before it to look
    // at.
    return after != std::begin(s_wide) && codePoint <= std::prev(after)->last;
}

// The category is tested before the wide table because that table's ranges also cover combining
// marks: 0x3099 lies between 0x3041 and 0x33FF, yet takes no column.
int codePointWidth(uint codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return 0;
    case QChar::Other_Format:
        // Terminals print the soft hyphen; the other format characters take no room.
        return codePoint == s_softHyphen ? 1 : 0;
    default:
        break;
    }
    // These are letters by category, so they need a test of their own. The sequence 0x1100,
    // 0x1161, 0x11A8 counts 2 + 0 + 0, the same as the composed syllable 0xAC01.
    if (codePoint >= s_conjoiningJamo.first && codePoint <= s_conjoiningJamo.last) {
        return 0;
    }
    return isWide(codePoint) ? 2 : 1;
}

bool isBidiControl(QChar c)
{
    return std::any_of(std::begin(s_bidiControls), std::end(s_bidiControls), [c](const Range &range) {
        return c.unicode() >= range.first && c.unicode() <= range.last;
    });
}

// The bidirectional controls are format characters, which the categories here leave out. Other
// format characters pass unescaped, among them the zero width joiner 0x200D, which joins emoji.
bool needsEscape(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line || category == QChar::Separator_Paragraph
        || isBidiControl(c);
}
}

namespace TerminalText
{
QString escaped(const QString &text)
{
    // The backslash counts as special too; otherwise a typed backslash followed by n would look
    // the same as an escaped line break.
    const auto plain = [](QChar c) {
        return c != QLatin1Char('\\') && !needsEscape(c);
    };
    if (std::all_of(text.cbegin(), text.cend(), plain)) {
        return text;
    }
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (plain(c)) {
            result.append(c);
        } else if (c == QLatin1Char('\\')) {
            result.append(QLatin1String("\\\\"));
        } else if (c == QLatin1Char('\n')) {
            result.append(QLatin1String("\\n"));
        } else if (c == QLatin1Char('\r')) {
            result.append(QLatin1String("\\r"));
        } else if (c == QLatin1Char('\t')) {
            result.append(QLatin1String("\\t"));
        } else if (c.unicode() < 0x100) {
            // Two digits hold any value below 0x100, so the escape character becomes \x1b; the
            // four digits below hold any UTF-16 unit.
            result.append(QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')));
        } else {
            result.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
        }
    }
    return result;
}

int displayWidth(const QString &text)
{
    int width = 0;
    // A character beyond 0xFFFF takes two units in the string but must count once: 0x1F600 adds 2
    // columns, not 2 for each half.
    const QVector<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        width += codePointWidth(codePoint);
    }
    return width;
}
}
