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
    icu::UnicodeString text(reinterpret_cast<const UChar *>(name.utf16()), name.size());
    // Plain ASCII, most names, has nothing to transliterate.
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() < 0x80;
    });
    if (m_plainLatin && !ascii) {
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
    std::sort(words.begin(), words.end());
    return words;
}

QString NameNormalizer::keyOf(const QStringList &words)
{
    return words.join(s_wordSeparator);
}
