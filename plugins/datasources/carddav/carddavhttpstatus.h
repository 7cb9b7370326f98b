// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVHTTPSTATUS_H
#define CARDDAVHTTPSTATUS_H

/** The HTTP statuses that the CardDAV source tells apart, by their names in the HTTP and WebDAV specifications. */
namespace CardDavHttpStatus
{
/** No status: the request failed before an answer came, or the answer broke off. */
constexpr int NoAnswer = 0;
/** A WebDAV answer of one status per resource. */
constexpr int MultiStatus = 207;
constexpr int MovedPermanently = 301;
constexpr int Found = 302;
constexpr int SeeOther = 303;
constexpr int TemporaryRedirect = 307;
constexpr int PermanentRedirect = 308;
constexpr int Unauthorized = 401;
constexpr int Forbidden = 403;
constexpr int NotFound = 404;
constexpr int Conflict = 409;
constexpr int PreconditionFailed = 412;
/** Of the book in a sync-collection answer: the server sent only part of the changes. */
constexpr int InsufficientStorage = 507;
}

#endif
