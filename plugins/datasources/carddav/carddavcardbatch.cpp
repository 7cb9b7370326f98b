#include "carddavcardbatch.h"

#include "carddavclient.h"
#include "carddavdiscovery.h"
#include "carddavlogging.h"
#include "carddavxml.h"
#include "format/vcardparser.h"

namespace
{
constexpr int MultiStatus = 207;
constexpr int NotFound = 404;
}

CardDavCardBatch CardDavCardBatch::read(const CardDavResponse &response, const QUrl &book,
                                        const QHash<QString, CardDavCache::Card> &asked, const CardDavCache &cache)
{
    CardDavCardBatch batch;
    const CardDavXml::MultiStatus answer = CardDavXml::parse(response.body);
    if (response.status != MultiStatus) {
        return batch;
    }
    if (!answer.valid) {
        batch.error = CardDavXml::unreadable(response.url, answer);
        return batch;
    }
    batch.valid = true;
    for (const CardDavXml::Resource &resource : answer.resources) {
        const QString key = keyOf(book, resource.href);
        const auto entry = asked.constFind(key);
        if (entry == asked.constEnd()) {
            continue;
        }
        if (resource.status == NotFound) {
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
        const QVector<VCard> cards = VCardParser::parse(resource.addressData);
        if (cards.isEmpty()) {
            qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
                << QStringLiteral("The card \"%1\" of the server holds no sound vCard; it is left out").arg(key);
            continue;
        }
        const VCard &card = cards.constFirst();
        if (cache.writeCard(*entry, card.text())) {
            batch.written.append({key, {entry->file, resource.etag}, card});
        }
    }
    return batch;
}

QString CardDavCardBatch::keyOf(const QUrl &book, const QString &href)
{
    const QUrl url = book.resolved(QUrl(href));
    if (!CardDavDiscovery::isInside(url, book)) {
        qCWarning(LUMO_PEOPLE_CARDDAV).noquote()
            << QStringLiteral("Ignored the card \"%1\" that lies outside the address book \"%2\"")
                   .arg(href, book.toDisplayString());
        return QString();
    }
    return url.path(QUrl::FullyEncoded);
}
