// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDURI_H
#define VCARDURI_H

#include <QString>
#include <QStringList>

/**
 * The contact URIs of the vCard data source, stored in the person database: their forms
 * never change.
 *
 * Every URI is "vcard:" followed by a collection, the folder holding the card's file, and
 * percent-encoded except for the slashes between its parts, so that QUrl reads the scheme
 * "vcard" whatever the names hold. A collection is named relative to the configured
 * folder it lies in (VCardFolders::collectionName()): that folder's name, then the
 * collection's own name when it is a sub-folder, as "contacts/work". So the URIs stay the
 * same wherever the configured folder is moved. There are two forms:
 * - a card by its collection and a UID, percent-encoded in the query:
 *   "vcard:contacts/work?uid=urn%3Auuid%3A1234";
 * - a card by its file: "vcard:contacts/work/ann.vcf".
 * VCardNaming decides which card has which URI.
 *
 * Earlier versions named a collection by its canonical absolute path instead, as
 * "vcard:/home/me/contacts/work?uid=..." and "vcard:/home/me/contacts/work/ann.vcf"; such
 * URIs start with "vcard:/", which no relative name does, and readAbsolute() reads them.
 */
class VCardUri
{
public:
    VCardUri() = delete;

    /** The collection part of URIs of the collection of name @p name, as VCardFolders::collectionName() gives it. */
    static QString collection(const QStringList &name);
    /** The collection part of URIs naming the folder @p path by its canonical path. */
    static QString absoluteCollection(const QString &path);

    static QString forFile(const QString &collection, const QString &fileName);
    static QString forUid(const QString &collection, const QString &uid);

    /**
     * Reads @p uri of the absolute form: in @p path the folder of a card by UID or the file
     * of a card by file, in @p uid its UID, a null string for a card by file. False for any
     * other URI.
     */
    static bool readAbsolute(const QString &uri, QString *path, QString *uid);

    /** "vcard", the scheme of every URI and the source's identifier. */
    static const QString Scheme;
};

#endif
