// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVCACHE_H
#define CARDDAVCACHE_H

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVector>

/**
 * The offline copy of one address book: a vdir folder of .vcf files, one per card, beside a
 * hidden state file with the book's URL, its sync token and each card's href, file and ETag.
 *
 * Card files hold the server's card, line breaks CR LF as in the vCard files of other
 * programs. They are written with VCardFileWriter and the state with QSaveFile, so each
 * file is replaced whole. Cards are written and synced to disk before the state that names
 * them: after a crash the state may miss a card written or name an older ETag, which the
 * next sync repairs.
 */
class CardDavCache
{
public:
    struct Card {
        QString file;    ///< the file name inside the folder
        QByteArray etag; ///< as the server sent it
    };
    struct State {
        QUrl url;
        QString displayName;
        QString syncToken;
        QHash<QString, Card> cards; ///< by href (its path, as the server writes it)
    };

    explicit CardDavCache(const QString &folder);

    QString folder() const;
    /** Whether the folder holds a state file, as every book synchronised once does. */
    bool exists() const;
    /** The state file read; false when it is missing or unsound. */
    bool readState(State *state) const;
    bool writeState(const State &state) const;
    /** The text of @p card's file, line breaks CR LF (earlier versions wrote LF); empty when it cannot be read. */
    QByteArray readCard(const Card &card) const;
    /**
     * Writes each text as the file of its card, all with one wait for the disk; whether
     * each was written, in order, with a warning for each that was not.
     */
    QVector<bool> writeCards(const QVector<QPair<Card, QByteArray>> &cards) const;
    bool removeCard(const Card &card) const;
    /** Removes the hidden files left by writes killed midway: up to one for each card of a batch. */
    void removeAbandonedWrites() const;
    /** Removes the folder and everything in it. */
    bool removeAll() const;

    /** @p text with every bare LF made CR LF: a card as the server sent it, before XML reading made its line breaks LF. */
    static QByteArray withCrLf(const QByteArray &text);
    /** The file name for the card at @p href: its own name, unless that is unusual or one of @p taken. */
    static QString fileNameFor(const QString &href, const QSet<QString> &taken);

    /** $XDG_CACHE_HOME/lumopeople/carddav */
    static QString root();
    /** The folder of the address book at @p url of @p account, under @p root. */
    static QString folderFor(const QString &root, const QString &account, const QUrl &url);

private:
    QString path(const QString &file) const;

    QString const m_folder;
};

#endif
