// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CONTACTURLS_H
#define CONTACTURLS_H

#include <QString>
#include <QUrl>

/**
 * The URLs that the contact actions open, made from one address of a contact as written,
 * without surrounding blanks. Each is built by QUrl from its parts, so that nothing in an
 * address can add a recipient, a header or a parameter to the URL.
 */
class ContactUrls
{
public:
    ContactUrls() = delete;

    /** The "mailto:" URL writing to @p address alone; invalid when @p address is empty. */
    static QUrl mailUrl(const QString &address);
    /**
     * The "tel:" URL dialling @p number: its digits, a leading "+", the keypad symbols "*"
     * and "#", and the pause "," and wait ";" after the first digit. Other digit forms
     * (Arabic-Indic, full-width) become the ASCII digits, and the trunk prefix "(0)" of an
     * international number is left out. Letters are digits only in a vanity number, where
     * they stand in its groups, joined to its digits by nothing, "-" or "." (1-800-FLOWERS);
     * letters before the number are a label, a word after it ("office") ends it, and text in
     * brackets that holds a letter ("(office)") is a comment. An extension, written
     * "ext. 5", "ext 5", "x5" or as the ";ext=5" of a tel: URI ("tel:+1-201-555-0123;ext=5"),
     * is dialled after a pause; other tel: URI parameters are dropped. Invalid when
     * @p number holds no digit.
     */
    static QUrl callUrl(const QString &number);
    /**
     * @p uri as the URL of a chat address ("xmpp:ann@example.org"); invalid unless @p uri is
     * a valid URI of a chat scheme (isChatScheme()).
     */
    static QUrl chatUrl(const QString &uri);
    /**
     * Whether @p scheme, in lower case, is one of chat addresses: "xmpp", "sip", "sips",
     * "irc", "ircs", "matrix", "im" and those of common messengers ("aim", "gg", "icq",
     * "msnim", "skype", "tg", "ymsgr").
     */
    static bool isChatScheme(const QString &scheme);
};

#endif
