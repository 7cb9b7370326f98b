#include "namenormalizer.h"

#include "corelogging.h"

#include <QStringView>
#include <QVarLengthArray>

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

// An ASCII name in lower case, without apostrophes: they join ("O'Brien" = "OBrien").
QString foldedAscii(const QString &name)
{
    QString folded = name.toLower();
    folded.remove(QLatin1Char('\''));
    return folded;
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

QString NameNormalizer::withoutMarksIfLatin(const QString &name) const
{
    // Plain ASCII, most names once their marks are gone, needs neither the
    // transliterator nor ICU's case folding.
    return !m_plainLatin || isAscii(name) ? name : withoutMarks(name);
}

QStringList NameNormalizer::words(const QString &name) const
{
    const QString plain = withoutMarksIfLatin(name);
    QStringList words = isAscii(plain) ? asciiWords(plain) : unicodeWords(plain);
    std::sort(words.begin(), words.end());
    return words;
}

QString NameNormalizer::key(const QString &name) const
{
    const QString plain = withoutMarksIfLatin(name);
    if (!isAscii(plain)) {
        return keyOf(words(plain));
    }
    return asciiKey(plain);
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
    forEachAsciiWord(foldedAscii(name), [&words](QStringView word) {
        words.append(word.toString());
    });
    return words;
}

QString NameNormalizer::asciiKey(const QString &name)
{
    // The words as views of the folded name, sorted and joined into the one string made.
    const QString folded = foldedAscii(name);
    QVarLengthArray<QStringView, 8> words;
    forEachAsciiWord(folded, [&words](QStringView word) {
        words.append(word);
    });
    std::sort(words.begin(), words.end());
    QString key;
    key.reserve(folded.size());
    for (const QStringView word : qAsConst(words)) {
        if (!key.isEmpty()) {
            key.append(s_wordSeparator);
        }
        key.append(word);
    }
    return key;
}

QString NameNormalizer::keyOf(const QStringList &words)
{
    return words.join(s_wordSeparator);
}
