#ifndef ORVEL_NAMENORMALIZER_H
#define ORVEL_NAMENORMALIZER_H

#include <LumoPeople/lumopeople_export.h>

#include <QString>
#include <QStringList>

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
 * "Doe, John" and "John Doe" give the same key. Not thread-safe: one per search.
 */
class LUMOPEOPLE_EXPORT NameNormalizer
{
public:
    NameNormalizer();
    ~NameNormalizer();
    Q_DISABLE_COPY(NameNormalizer)

    /** The words of @p name in normal form, sorted; empty for a name without letters or digits. */
    QStringList words(const QString &name) const;

    /** The words joined by single blanks: equal for names that differ only in spelling and order. */
    static QString keyOf(const QStringList &words);

    /** keyOf(words(@p name)), without a string for each word where the name is plain ASCII. */
    QString key(const QString &name) const;

private:
    QString withoutMarksIfLatin(const QString &name) const;
    QStringList unicodeWords(const QString &name) const;
    static QStringList asciiWords(const QString &name);
    static QString asciiKey(const QString &name);

    // Null when ICU lacks the transform; names are then only case-folded.
    std::unique_ptr<icu::Transliterator> m_plainLatin;
};
}

#endif
