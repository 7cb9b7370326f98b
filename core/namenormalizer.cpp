// SPDX-License-Identifier: LGPL-2.1-or-later
#include "namenormalizer.h"

#include "corelogging.h"

#include <QStringView>
#include <QVarLengthArray>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <string_view>

using namespace Orvel;

namespace
{
// Decomposed marks go first, so that Latin-ASCII only meets letters it can map (ß, æ, ł, ...).
const char s_plainLatinRules[] = "NFD; [:Nonspacing Mark:] Remove; NFC; Latin-ASCII";
const QChar s_wordSeparator = QLatin1Char(' ');
const QChar s_apostrophe = QLatin1Char('\'');

bool isApostrophe(UChar32 c)
{
    return c == 0x27 || c == 0x2019 || c == 0x02bc;
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x80;
    });
}

// The first two steps of the transform, which is all it does to most accented Latin
// names ("Zoë", "Müller"); when the result is plain ASCII the remaining steps leave it
// as it is, and the dear transliterator is not needed.
QString withoutMarks(const QString &name)
{
    QString plain;
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            plain.append(c);
        }
    }
    return plain;
}

// An ASCII name in lower case, without apostrophes: they join ("O'Brien" = "OBrien").
QString foldedAscii(const QString &name)
{
    QString folded = name.toLower();
    folded.remove(s_apostrophe);
    return folded;
}

bool isAsciiWordChar(ushort c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

ushort asciiLower(ushort c)
{
    return c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c;
}

// Calls @p partAt with each run of @p name between ASCII blanks and punctuation.
// Apostrophes belong to the run: they join words.
template<typename PartAt>
void forEachPart(const QString &name, PartAt partAt)
{
    int begin = 0;
    for (int i = 0; i <= name.size(); ++i) {
        const ushort c = i < name.size() ? name.at(i).unicode() : ushort(' ');
        if (c < 0x80 && !isAsciiWordChar(c) && c != s_apostrophe) {
            if (i > begin) {
                partAt(QStringView(name).mid(begin, i - begin));
            }
            begin = i + 1;
        }
    }
}

// Calls @p wordAt with each word of a folded ASCII name, in order.
template<typename WordAt>
void forEachAsciiWord(const QString &folded, WordAt wordAt)
{
    int begin = -1;
    for (int i = 0; i <= folded.size(); ++i) {
        const QChar c = i < folded.size() ? folded.at(i) : QChar();
        const bool inWord = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (inWord && begin < 0) {
            begin = i;
        } else if (!inWord && begin >= 0) {
            wordAt(QStringView(folded).mid(begin, i - begin));
            begin = -1;
        }
    }
}
}

// The letters of Latin-1 Supplement and Latin Extended-A and -B, each with the one to
// three plain letters it becomes; -1 for those that are no letters or become anything
// else. The transform maps such letters one by one (its rules between letters only
// set case, which folding undoes), so a part made of them and ASCII folds letter by
// letter, as accented Latin names nearly all are.
struct NameNormalizer::LatinLetters {
    static constexpr ushort s_first = 0x80;
    static constexpr ushort s_end = 0x250;
    static constexpr int s_maxSize = 3;
    std::array<std::array<char16_t, s_maxSize>, s_end - s_first> letters;
    std::array<qint8, s_end - s_first> sizes;
};

const NameNormalizer::LatinLetters &NameNormalizer::latinLetters()
{
    static const LatinLetters table = [] {
        LatinLetters table;
        const NameNormalizer normalizer;
        for (ushort c = LatinLetters::s_first; c < LatinLetters::s_end; ++c) {
            const QString letter(QChar{c});
            const QStringList words = QChar(c).isLetter() ? normalizer.wordsOfPart(letter) : QStringList();
            const QString word = words.value(0);
            const bool plain = words.size() == 1 && word.size() <= LatinLetters::s_maxSize && std::all_of(word.cbegin(), word.cend(), [](QChar c) {
                return c.unicode() < 0x80 && isAsciiWordChar(c.unicode()) && asciiLower(c.unicode()) == c.unicode();
            });
            const int index = c - LatinLetters::s_first;
            table.sizes[size_t(index)] = plain ? qint8(word.size()) : qint8(-1);
            std::copy(word.utf16(), word.utf16() + (plain ? word.size() : 0), table.letters[size_t(index)].begin());
        }
        return table;
    }();
    return table;
}

bool NameNormalizer::foldLetters(QStringView part, char16_t **out)
{
    const LatinLetters &table = latinLetters();
    char16_t *next = *out;
    for (const QChar c : part) {
        const ushort code = c.unicode();
        if (code < LatinLetters::s_first) {
            if (c != s_apostrophe) {
                *next++ = asciiLower(code);
            }
            continue;
        }
        const int index = code - LatinLetters::s_first;
        if (code >= LatinLetters::s_end || table.sizes[size_t(index)] < 0) {
            return false;
        }
        next = std::copy_n(table.letters[size_t(index)].cbegin(), table.sizes[size_t(index)], next);
    }
    *out = next;
    return true;
}

void NameNormalizer::sortWords(Words *words)
{
    // By code unit, as QStringView compares, without a call per comparison.
    std::sort(words->begin(), words->end(), [](QStringView a, QStringView b) {
        return std::u16string_view(a.utf16(), size_t(a.size())) < std::u16string_view(b.utf16(), size_t(b.size()));
    });
}

NameNormalizer::NameNormalizer() = default;

NameNormalizer::~NameNormalizer() = default;

const icu::Transliterator *NameNormalizer::plainLatin() const
{
    // Made on the first name that needs it: most books have none, and making it is dear.
    if (!m_plainLatinTried) {
        m_plainLatinTried = true;
        UErrorCode status = U_ZERO_ERROR;
        m_plainLatin.reset(icu::Transliterator::createInstance(s_plainLatinRules, UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            qCWarning(LUMO_PEOPLE_CORE) << "Names keep the letters that have no plain Latin form: ICU has no transform" << s_plainLatinRules << "-" << u_errorName(status);
            m_plainLatin.reset();
        }
    }
    return m_plainLatin.get();
}

const QStringList &NameNormalizer::wordsOfPart(QStringView part) const
{
    // Looked up by the view: a part met before costs no string.
    auto found = m_wordsOfPart.constFind(part);
    if (found == m_wordsOfPart.cend()) {
        m_parts.append(part.toString());
        const QString &text = m_parts.constLast();
        const QString plain = withoutMarks(text);
        found = m_wordsOfPart.insert(QStringView(text), isAscii(plain) ? asciiWords(plain) : unicodeWords(plain));
    }
    return *found;
}

NameNormalizer::Words NameNormalizer::unsortedWords(const QString &name, Folded *folded) const
{
    // ASCII separators end words whatever ICU makes of the rest, so each part between
    // them is normalised alone: ASCII and Latin letters here, the others once per
    // distinct part.
    Words words;
    folded->resize(name.size() * LatinLetters::s_maxSize);
    char16_t *out = folded->data();
    forEachPart(name, [&](QStringView part) {
        char16_t *const begin = out;
        if (!foldLetters(part, &out)) {
            out = begin;
            for (const QString &word : wordsOfPart(part)) {
                words.append(word);
            }
            return;
        }
        if (out != begin) {
            words.append(QStringView(begin, out - begin));
        }
    });
    return words;
}

void NameNormalizer::appendKey(const QString &name, QString *keys) const
{
    Folded folded;
    Words words = unsortedWords(name, &folded);
    sortWords(&words);
    for (int i = 0; i < words.size(); ++i) {
        if (i > 0) {
            keys->append(s_wordSeparator);
        }
        keys->append(words.at(i));
    }
}

QStringList NameNormalizer::unicodeWords(const QString &name) const
{
    icu::UnicodeString text(reinterpret_cast<const UChar *>(name.utf16()), name.size());
    if (const icu::Transliterator *const transform = plainLatin()) {
        transform->transliterate(text);
    }
    text.foldCase();

    QStringList words;
    QString word;
    const auto endWord = [&] {
        if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    };
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (u_isalnum(c)) {
            const QChar *const begin = reinterpret_cast<const QChar *>(text.getBuffer() + i);
            word.append(begin, U16_LENGTH(c));
        } else if (!isApostrophe(c)) {
            endWord();
        }
    }
    endWord();
    return words;
}

QStringList NameNormalizer::asciiWords(const QString &name)
{
    QStringList words;
    forEachAsciiWord(foldedAscii(name), [&words](QStringView word) {
        words.append(word.toString());
    });
    return words;
}
