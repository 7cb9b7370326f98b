// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcardbatch.h"

#include "carddavclient.h"
#include "carddavdiscovery.h"
#include "carddavhttpstatus.h"
#include "carddavlogging.h"
#include "carddavxml.h"
#include "vcardparser.h"

// Turns the answer to a multiget into parsed cards on disk. read() matches resources to the cards
// asked for by keyOf(), sorts out those that are gone or unusable, and hands the rest to the cache
// in one writeCards() call. A card asked for that ends up in neither written nor gone was absent
// from the answer, skipped or not written, even when valid is true.
CardDavCardBatch CardDavCardBatch::read(const CardDavResponse &response, const QUrl &book,
                                        const QHash<QString, CardDavCache::Card> &asked, const CardDavCache &cache)
{
    CardDavCardBatch batch;
    const CardDavXml::MultiStatus answer = CardDavXml::parse(response.body);
    if (response.status != CardDavHttpStatus::MultiStatus) {
        return batch;
    }
    if (!answer.valid) {
        batch.error = CardDavXml::unreadable(response.url, answer);
        return batch;
    }
    batch.valid = true;
    // Written together, with one wait for the disk, once all are parsed.
    QVector<QPair<CardDavCache::Card, QByteArray>> files;
    QVector<Card> parsed;
    for (const CardDavXml::Resource &resource : answer.resources) {
        // An href outside the book gives an empty key, which the lookup drops like a card not
        // asked for, provided asked holds no empty key.
        const QString key = keyOf(book, resource.href);
        const auto entry = asked.constFind(key);
        if (entry == asked.constEnd()) {
            continue;
        }
        if (resource.status == CardDavHttpStatus::NotFound) {
            batch.gone.append(key);
            continue;
        }
        if (resource.damaged) {
            qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
                << QStringLiteral("The card \"%1\" of the server holds control characters that XML forbids; it is left out")
                       .arg(key);
            continue;
        }
        if (resource.addressData.isEmpty()) {
            continue;
        }
        const QVector<VCard> cards = VCardParser::parse(CardDavCache::withCrLf(resource.addressData));
        if (cards.isEmpty()) {
            qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
                << QStringLiteral("The card \"%1\" of the server holds no sound vCard; it is left out").arg(key);
            continue;
        }
        // The file name stays the one already assigned, while the ETag is the new one. Of several
        // vCards in one resource the first is kept.
        const Card card{key, {entry->file, resource.etag}, cards.constFirst()};
        // files and parsed must grow together, as the results are matched to parsed by index.
        files.append({card.entry, card.card.text()});
        parsed.append(card);
    }
    const QVector<bool> written = cache.writeCards(files);
    for (int index = 0; index < parsed.size(); ++index) {
        if (written.at(index)) {
            batch.written.append(parsed.at(index));
        }
    }
    return batch;
}

QString CardDavCardBatch::keyOf(const QUrl &book, const QString &href)
{
    // For a book at "/book/", the hrefs "a.vcf", "/book/a.vcf" and the full URL all resolve to the
    // key "/book/a.vcf".
    const QUrl url = book.resolved(QUrl(href));
    if (!CardDavDiscovery::isInside(url, book)) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("Ignored the card \"%1\" that lies outside the address book \"%2\"")
                   .arg(href, book.toDisplayString());
        return QString();
    }
    return url.path(QUrl::FullyEncoded);
}
