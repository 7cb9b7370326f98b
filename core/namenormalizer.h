// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_NAMENORMALIZER_H
#define ORVEL_NAMENORMALIZER_H

#include <LumoPeople/lumopeople_export.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <unicode/uversion.h>

#include <memory>

U_NAMESPACE_BEGIN
class Transliterator;
U_NAMESPACE_END

namespace Orvel
{
/**
 * Brings a person's name to the form in which different spellings of one name are
 * equal; internal.
 *
 * Accents and other marks go (transliteration to plain Latin where a letter has one),
 * letters are case-folded, apostrophes are dropped ("O'Brien" = "OBrien") and every
 * other run of punctuation and blanks separates words. The words are sorted, so that
 * "Doe, John" and "John Doe" give the same key. Words of ASCII and accented Latin
 * letters are folded letter by letter; it remembers what it made of each other word,
 * so one normalizer serves a whole search. Not thread-safe.
 */
class LUMOPEOPLE_EXPORT NameNormalizer
{
public:
    NameNormalizer();
    ~NameNormalizer();
    Q_DISABLE_COPY(NameNormalizer)

    /**
     * Appends the key of @p name to @p keys: its words in normal form, sorted and joined
     * by single blanks, equal for names that differ only in spelling and order; nothing
     * for a name without letters or digits.
     */
    void appendKey(const QString &name, QString *keys) const;

private:
    using Words = QVarLengthArray<QStringView, 8>;
    // Room for the folded letters of a name, which the words view.
    using Folded = QVarLengthArray<char16_t, 192>;
    struct LatinLetters;

    // What each letter of the Latin blocks becomes, made once by the transform itself.
    static const LatinLetters &latinLetters();
    // Writes @p part in normal form at @p out, advancing it; false, having written
    // part of it, when @p part has any other character.
    static bool foldLetters(QStringView part, char16_t **out);
    static void sortWords(Words *words);

    // Views of the words of @p name, into @p folded and the remembered parts.
    Words unsortedWords(const QString &name, Folded *folded) const;
    const QStringList &wordsOfPart(QStringView part) const;
    const icu::Transliterator *plainLatin() const;
    QStringList unicodeWords(const QString &name) const;
    static QStringList asciiWords(const QString &name);

    // Null when ICU lacks the transform; such names are then only case-folded.
    mutable std::unique_ptr<icu::Transliterator> m_plainLatin;
    mutable bool m_plainLatinTried = false;
    // The words of each part, by views of the parts kept in m_parts.
    mutable QHash<QStringView, QStringList> m_wordsOfPart;
    mutable QStringList m_parts;
};
}

#endif
