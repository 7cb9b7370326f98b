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
     * and "#", and the pause "," and wait ";" after the first digit. Letters become the
     * digits of their keypad keys (1-800-FLOWERS), other digit forms (Arabic-Indic,
     * full-width) the ASCII digits, and the trunk prefix "(0)" of an international number
     * is left out. Of the parameters of a number written as a tel: URI (";ext=456"), an
     * extension is dialled after a pause and the others are dropped. Invalid when
     * @p number holds no digit.
     */
    static QUrl callUrl(const QString &number);
    /**
     * @p uri as the URL of a chat address ("xmpp:ann@example.org"); invalid unless @p uri is
     * a valid URI with a scheme, and never one of a local file.
     */
    static QUrl chatUrl(const QString &uri);
};

#endif
