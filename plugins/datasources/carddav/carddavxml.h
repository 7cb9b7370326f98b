// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVXML_H
#define CARDDAVXML_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

/**
 * The WebDAV XML of CardDAV: the request bodies this source sends and the multistatus
 * answers it reads.
 */
class CardDavXml
{
public:
    CardDavXml() = delete;

    /** One response of a multistatus, with the properties this source asks for. */
    struct Resource {
        QString href;          ///< as the server wrote it
        int status = 0;        ///< of the response, else of the propstat of its found properties
        QByteArray etag;
        QByteArray addressData;
        QString displayName;
        bool addressBook = false;
        QString principal;     ///< current-user-principal's href
        QString homeSet;       ///< addressbook-home-set's href
        bool damaged = false;  ///< whether characters that XML forbids stood in it (they are left out)
    };
    struct MultiStatus {
        QVector<Resource> resources;
        QString syncToken;
        bool valid = false; ///< false when the text is no multistatus
        QString error;      ///< why it is none, for a message
    };

    /** A PROPFIND of resourcetype, displayname, current-user-principal and addressbook-home-set. */
    static QByteArray discoveryPropfind();
    /** A PROPFIND of getetag and resourcetype. */
    static QByteArray etagPropfind();
    /** A sync-collection REPORT of getetag from @p token (empty: everything). */
    static QByteArray syncCollection(const QString &token);
    /** An addressbook-multiget REPORT of getetag and address-data for @p hrefs. */
    static QByteArray multiget(const QStringList &hrefs);

    /**
     * The multistatus of @p xml. Control characters that XML forbids, also as character
     * references, do not spoil the rest: the text is read again without them, and the
     * responses they stood in are marked damaged.
     */
    static MultiStatus parse(const QByteArray &xml);
    /** Why the answer from @p url is unusable, when @p answer is no valid multistatus. */
    static QString unreadable(const QUrl &url, const MultiStatus &answer);
    /** Whether @p xml is a DAV error naming the precondition valid-sync-token. */
    static bool isInvalidSyncToken(const QByteArray &xml);
    /** The status code of an HTTP status line "HTTP/1.1 404 Not Found"; 0 when it is none. */
    static int statusCode(const QString &line);
};

#endif
