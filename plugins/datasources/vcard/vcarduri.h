#ifndef VCARDURI_H
#define VCARDURI_H

#include <QString>

/**
 * The contact URIs of the vCard data source, stored in the person database: their forms
 * never change.
 *
 * Every URI is "vcard:" followed by a canonical absolute path (every symbolic link
 * resolved), percent-encoded except for its slashes, so that QUrl reads the scheme
 * "vcard" whatever the path holds. There are two forms:
 * - a card by its collection, the folder holding its file, and a UID, percent-encoded in
 *   the query: "vcard:/home/me/contacts/work?uid=urn%3Auuid%3A1234";
 * - a card by its file: "vcard:/home/me/contacts/work/ann.vcf".
 * VCardNaming decides which card has which URI.
 */
class VCardUri
{
public:
    VCardUri() = delete;

    static QString forFile(const QString &path);
    static QString forUid(const QString &collection, const QString &uid);

    /** "vcard", the scheme of every URI and the source's identifier. */
    static const QString Scheme;
};

#endif
