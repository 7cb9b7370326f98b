#include "namenormalizer.h"

#include "corelogging.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

using namespace Orvel;

namespace
{
// Decomposed marks go first, so that Latin-ASCII only meets letters it can map (ß, æ, ł, ...).
const char s_plainLatinRules[] = "NFD; [:Nonspacing Mark:] Remove; NFC; Latin-ASCII";
const QChar s_wordSeparator = QLatin1Char(' ');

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
}

NameNormalizer::NameNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    m_plainLatin.reset(icu::Transliterator::createInstance(s_plainLatinRules, UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        qCWarning(LUMO_PEOPLE_CORE) << "Names are compared with their accents: ICU has no transform" << s_plainLatinRules << "-" << u_errorName(status);
        m_plainLatin.reset();
    }
}

NameNormalizer::~NameNormalizer() = default;

QStringList NameNormalizer::words(const QString &name) const
{
    // Plain ASCII, most names once their marks are gone, needs neither the
    // transliterator nor ICU's case folding.
    const QString plain = !m_plainLatin || isAscii(name) ? name : withoutMarks(name);
    QStringList words = isAscii(plain) ? asciiWords(plain) : unicodeWords(plain);
    std::sort(words.begin(), words.end());
    return words;
}

QStringList NameNormalizer::unicodeWords(const QString &name) const
{
    icu::UnicodeString text(reinterpret_cast<const UChar *>(name.utf16()), name.size());
    if (m_plainLatin) {
        m_plainLatin->transliterate(text);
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
    int begin = -1;
    QString folded = name.toLower();
    // The apostrophe joins: it is dropped before the words are cut.
    folded.remove(QLatin1Char('\''));
    for (int i = 0; i <= folded.size(); ++i) {
        const QChar c = i < folded.size() ? folded.at(i) : QChar();
        const bool inWord = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (inWord && begin < 0) {
            begin = i;
        } else if (!inWord && begin >= 0) {
            words.append(folded.mid(begin, i - begin));
            begin = -1;
        }
    }
    return words;
}

QString NameNormalizer::keyOf(const QStringList &words)
{
    return words.join(s_wordSeparator);
}
