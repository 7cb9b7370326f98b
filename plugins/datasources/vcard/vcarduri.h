#ifndef VCARDURI_H
#define VCARDURI_H

#include <QString>

/**
 * The contact URIs of the vCard data source.
 *
 * Every URI is "vcard:" followed by the file's absolute path, percent-encoded except for
 * its slashes, so that QUrl reads the scheme "vcard" whatever the path holds.
 * - A file holding one card: the path alone, "vcard:/home/me/contacts/work/ann.vcf".
 * - A file holding several cards: each card by the path and its percent-encoded UID in
 *   the fragment, "vcard:/home/me/export.vcf#urn%3Auuid%3A1234".
 * - A card of such a file without UID, or repeating a UID an earlier card of the file
 *   already has: its 1-based position after "@", "vcard:/home/me/export.vcf#@3". A UID
 *   never yields a bare "@" in the fragment, since percent-encoding writes it as "%40".
 * The URIs therefore depend only on the file's path and content: they stay the same
 * across rescans and restarts.
 */
class VCardUri
{
public:
    /** The parts of a URI of this source. */
    struct Parts {
        QString path;
        QString uid;      ///< empty unless the URI names a card by its UID
        int position = 0; ///< 1-based; 0 unless the URI names a card by its position
    };

    static QString forFile(const QString &path);
    static QString forUid(const QString &path, const QString &uid);
    static QString forPosition(const QString &path, int position);

    /** Splits @p uri into its parts; false when it is no URI of this source. */
    static bool parse(const QString &uri, Parts *parts);

    /** "vcard", the scheme of every URI and the source's identifier. */
    static const QString Scheme;
};

#endif
