// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_VLOCALIZEDSTRING_H
#define LUMO_VLOCALIZEDSTRING_H

#include <LumoI18n/lumoi18n_export.h>

#include <QChar>
#include <QSharedDataPointer>
#include <QString>

class VLocalizedString;
class VLocalizedStringPrivate;

/** The message @p text of the gettext translation domain @p domain. */
LUMOI18N_EXPORT VLocalizedString vi18nd(const char *domain, const char *text);

/**
 * The message @p text of the gettext translation domain @p domain, told apart from other
 * messages of the same text by @p context.
 */
LUMOI18N_EXPORT VLocalizedString vi18ndc(const char *domain, const char *context, const char *text);

/**
 * A translatable message with its arguments, translated when turned into text.
 *
 * Messages are looked up in the catalogues of their gettext domain, in the user's
 * language as gettext determines it (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). The domain's
 * catalogues are searched in the locale directory installed with this library.
 */
class LUMOI18N_EXPORT VLocalizedString
{
public:
    /** An empty message. */
    VLocalizedString();
    VLocalizedString(const VLocalizedString &other);
    VLocalizedString &operator=(const VLocalizedString &other);
    ~VLocalizedString();

    /**
     * This message with @p argument for its next placeholder: the k-th argument replaces
     * every occurrence of the k-th lowest-numbered placeholder (%1 to %99) of the
     * translated text. As with QString::arg(), a positive @p fieldWidth right-aligns the
     * argument, a negative one left-aligns it, padded with @p fillChar. Arguments are
     * inserted as they are: a placeholder inside an argument is not replaced.
     */
    VLocalizedString subs(const QString &argument, int fieldWidth = 0, QChar fillChar = QLatin1Char(' ')) const;

    /**
     * The message in the user's language with the arguments substituted, or the message's
     * own text with them when the catalogue has no translation for it.
     */
    QString toString() const;

private:
    VLocalizedString(const char *domain, const char *context, const char *text);

    friend VLocalizedString vi18nd(const char *domain, const char *text);
    friend VLocalizedString vi18ndc(const char *domain, const char *context, const char *text);

    QSharedDataPointer<VLocalizedStringPrivate> d;
};

#endif
