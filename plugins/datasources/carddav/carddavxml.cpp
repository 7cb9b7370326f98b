// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavxml.h"

#include <algorithm>

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace
{
const QString Dav = QStringLiteral("DAV:");
const QString CardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");

// Order of use: construct, write the content, then call finish() once.
class BodyWriter
{
public:
    explicit BodyWriter(const QString &root)
        : m_writer(&m_body)
    {
        m_writer.writeStartDocument();
        // Declared ahead of the root element, so that both prefixes are written on it and hold for
        // the whole body.
        m_writer.writeNamespace(Dav, QStringLiteral("d"));
        m_writer.writeNamespace(CardDav, QStringLiteral("c"));
        // The multiget report belongs to the CardDAV namespace; the other roots used here,
        // propfind and sync-collection, belong to DAV.
        m_writer.writeStartElement(root == QLatin1String("addressbook-multiget") ? CardDav : Dav, root);
    }
    QXmlStreamWriter &operator*() { return m_writer; }
    void prop(const QVector<QPair<QString, QString>> &names)
    {
        m_writer.writeStartElement(Dav, QStringLiteral("prop"));
        for (const auto &name : names) {
            m_writer.writeEmptyElement(name.first, name.second);
        }
        m_writer.writeEndElement();
    }
    QByteArray finish()
    {
        // Also closes the root element left open by the constructor.
        m_writer.writeEndDocument();
        return m_body;
    }

private:
    // Must stay declared before m_writer, which is constructed with a pointer to it.
    QByteArray m_body;
    QXmlStreamWriter m_writer;
};

// Compares the namespace rather than the prefix, as each server picks its own prefixes.
bool is(const QXmlStreamReader &reader, const QString &ns, QLatin1String name)
{
    return reader.namespaceUri() == ns && reader.name() == name;
}

/** The href inside the current element, which is then read to its end. */
QString hrefInside(QXmlStreamReader &reader)
{
    QString href;
    while (reader.readNextStartElement()) {
        // The first href that is not empty wins; further ones are skipped.
        if (is(reader, Dav, QLatin1String("href")) && href.isEmpty()) {
            href = reader.readElementText().trimmed();
        } else {
            reader.skipCurrentElement();
        }
    }
    return href;
}

// Unknown properties are skipped. A child element inside one read as text puts the reader into an
// error state, and parse() then rejects the whole answer.
void readProp(QXmlStreamReader &reader, CardDavXml::Resource *resource)
{
    while (reader.readNextStartElement()) {
        if (is(reader, Dav, QLatin1String("getetag"))) {
            resource->etag = reader.readElementText().trimmed().toUtf8();
        } else if (is(reader, CardDav, QLatin1String("address-data"))) {
            // Not trimmed, unlike the other texts, so the card keeps its line ends as the XML
            // reader gives them.
            resource->addressData = reader.readElementText().toUtf8();
        } else if (is(reader, Dav, QLatin1String("displayname"))) {
            resource->displayName = reader.readElementText().trimmed();
        } else if (is(reader, Dav, QLatin1String("resourcetype"))) {
            while (reader.readNextStartElement()) {
                // A collection lists several types, so one match among them is enough.
                resource->addressBook |= is(reader, CardDav, QLatin1String("addressbook"));
                reader.skipCurrentElement();
            }
        } else if (is(reader, Dav, QLatin1String("current-user-principal"))) {
            resource->principal = hrefInside(reader);
        } else if (is(reader, CardDav, QLatin1String("addressbook-home-set"))) {
            resource->homeSet = hrefInside(reader);
        } else {
            reader.skipCurrentElement();
        }
    }
}

void readPropstat(QXmlStreamReader &reader, CardDavXml::Resource *resource)
{
    // Collected apart, because the status that decides whether these properties count may come
    // after them.
    CardDavXml::Resource found;
    int status = 0;
    while (reader.readNextStartElement()) {
        if (is(reader, Dav, QLatin1String("prop"))) {
            readProp(reader, &found);
        } else if (is(reader, Dav, QLatin1String("status"))) {
            status = CardDavXml::statusCode(reader.readElementText());
        } else {
            reader.skipCurrentElement();
        }
    }
    // Only properties found count; those the server lacks come in a 404 propstat.
    if (status < 200 || status >= 300) {
        return;
    }
    // A status already set on the response is kept. If no propstat was successful and the response
    // has no status of its own, it stays 0.
    if (resource->status == 0) {
        resource->status = status;
    }
    // Only values that are present are copied, so a second successful propstat adds to the first
    // instead of blanking it.
    if (!found.etag.isEmpty()) {
        resource->etag = found.etag;
    }
    if (!found.addressData.isEmpty()) {
        resource->addressData = found.addressData;
    }
    if (!found.displayName.isEmpty()) {
        resource->displayName = found.displayName;
    }
    resource->addressBook |= found.addressBook;
    if (!found.principal.isEmpty()) {
        resource->principal = found.principal;
    }
    if (!found.homeSet.isEmpty()) {
        resource->homeSet = found.homeSet;
    }
}

CardDavXml::Resource readResponse(QXmlStreamReader &reader)
{
    CardDavXml::Resource resource;
    while (reader.readNextStartElement()) {
        if (is(reader, Dav, QLatin1String("href"))) {
            resource.href = reader.readElementText().trimmed();
        } else if (is(reader, Dav, QLatin1String("status"))) {
            resource.status = CardDavXml::statusCode(reader.readElementText());
        } else if (is(reader, Dav, QLatin1String("propstat"))) {
            readPropstat(reader, &resource);
        } else {
            reader.skipCurrentElement();
        }
    }
    return resource;
}

/** Whether XML 1.0 forbids the character @p code, even as a character reference. */
bool isForbidden(uint code)
{
    return code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D;
}

/**
 * Replaces the characters of @p text that XML forbids, raw or as character references, by
 * spaces of the same length, so that every other position stays; their positions.
 */
QVector<int> blankForbiddenCharacters(QString *text)
{
    QVector<int> positions;
    for (int i = 0; i < text->size(); ++i) {
        if (isForbidden(text->at(i).unicode())) {
            positions.append(i);
            (*text)[i] = QLatin1Char(' ');
        }
    }
    static const QRegularExpression reference(QStringLiteral("&#(x[0-9a-fA-F]+|[0-9]+);"));
    for (auto match = reference.globalMatch(*text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QString number = found.captured(1);
        bool ok = false;
        const uint code = number.startsWith(QLatin1Char('x')) ? QStringView(number).mid(1).toUInt(&ok, 16) : number.toUInt(&ok, 10);
        if (ok && isForbidden(code)) {
            positions.append(found.capturedStart());
            text->replace(found.capturedStart(), found.capturedLength(), QString(found.capturedLength(), QLatin1Char(' ')));
        }
    }
    return positions;
}

/** The multistatus that @p reader reads; its responses holding a position of @p damage are marked damaged. */
CardDavXml::MultiStatus readMultiStatus(QXmlStreamReader &reader, const QVector<int> &damage)
{
    CardDavXml::MultiStatus result;
    const auto failure = [&reader] {
        return QStringLiteral("line %1, column %2: %3").arg(reader.lineNumber()).arg(reader.columnNumber()).arg(reader.errorString());
    };
    if (!reader.readNextStartElement() || !is(reader, Dav, QLatin1String("multistatus"))) {
        result.error = reader.hasError() ? failure() : QStringLiteral("its root is no DAV multistatus");
        return result;
    }
    while (reader.readNextStartElement()) {
        if (is(reader, Dav, QLatin1String("response"))) {
            const qint64 start = reader.characterOffset();
            CardDavXml::Resource resource = readResponse(reader);
            const qint64 end = reader.characterOffset();
            resource.damaged = std::any_of(damage.begin(), damage.end(),
                                           [start, end](int position) { return position >= start && position < end; });
            result.resources.append(resource);
        } else if (is(reader, Dav, QLatin1String("sync-token"))) {
            result.syncToken = reader.readElementText().trimmed();
        } else {
            reader.skipCurrentElement();
        }
    }
    result.valid = !reader.hasError();
    if (!result.valid) {
        result.resources.clear();
        result.error = failure();
    }
    return result;
}
}

QByteArray CardDavXml::discoveryPropfind()
{
    BodyWriter writer(QStringLiteral("propfind"));
    writer.prop({{Dav, QStringLiteral("resourcetype")},
                 {Dav, QStringLiteral("displayname")},
                 {Dav, QStringLiteral("current-user-principal")},
                 {CardDav, QStringLiteral("addressbook-home-set")}});
    return writer.finish();
}

QByteArray CardDavXml::etagPropfind()
{
    BodyWriter writer(QStringLiteral("propfind"));
    writer.prop({{Dav, QStringLiteral("getetag")}, {Dav, QStringLiteral("resourcetype")}});
    return writer.finish();
}

// The token is sent as given. Level 1 limits the report to the direct members of the collection.
QByteArray CardDavXml::syncCollection(const QString &token)
{
    BodyWriter writer(QStringLiteral("sync-collection"));
    (*writer).writeTextElement(Dav, QStringLiteral("sync-token"), token);
    (*writer).writeTextElement(Dav, QStringLiteral("sync-level"), QStringLiteral("1"));
    writer.prop({{Dav, QStringLiteral("getetag")}});
    return writer.finish();
}

QByteArray CardDavXml::multiget(const QStringList &hrefs)
{
    BodyWriter writer(QStringLiteral("addressbook-multiget"));
    writer.prop({{Dav, QStringLiteral("getetag")}, {CardDav, QStringLiteral("address-data")}});
    for (const QString &href : hrefs) {
        (*writer).writeTextElement(Dav, QStringLiteral("href"), href);
    }
    return writer.finish();
}

CardDavXml::MultiStatus CardDavXml::parse(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    MultiStatus result = readMultiStatus(reader, {});
    if (result.valid) {
        return result;
    }
    // Some servers pass a card's control characters on as they are, which spoils the whole
    // answer for a strict reader: read again without them (CardDAV answers are UTF-8).
    QString text = QString::fromUtf8(xml);
    const QVector<int> damage = blankForbiddenCharacters(&text);
    if (damage.isEmpty()) {
        return result;
    }
    QXmlStreamReader lenient(text);
    MultiStatus repaired = readMultiStatus(lenient, damage);
    return repaired.valid ? repaired : result;
}

QString CardDavXml::unreadable(const QUrl &url, const MultiStatus &answer)
{
    return QStringLiteral("the answer of \"%1\" is no readable multistatus: %2").arg(url.toDisplayString(), answer.error);
}

// Looks for the valid-sync-token condition directly below a DAV error element; an empty or
// different body gives false.
bool CardDavXml::isInvalidSyncToken(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || !is(reader, Dav, QLatin1String("error"))) {
        return false;
    }
    while (reader.readNextStartElement()) {
        if (is(reader, Dav, QLatin1String("valid-sync-token"))) {
            return true;
        }
        reader.skipCurrentElement();
    }
    return false;
}

// Takes the second word: "HTTP/1.1 404 Not Found" gives 404. A line with fewer than two words, or
// without a number there, gives 0, which readPropstat() treats as not successful.
int CardDavXml::statusCode(const QString &line)
{
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}
