#include <vcardcontactmapping.h>
#include <vcardparser.h>
#include <vcardwriter.h>

#include <LumoPeopleBackend/abstractcontact.h>

#include <cstddef>
#include <cstdint>

// Parses arbitrary bytes, draws contact properties from every card and edits one and its UID, as the data source does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(bytes, &problems);
    for (const VCard &card : cards) {
        const QVariantMap properties = VCardContactMapping::contactProperties(card);
        VCardContactMapping::withProperty(card.text(), Orvel::AbstractContact::NameProperty,
                                          properties.value(Orvel::AbstractContact::NameProperty));
        VCardWriter::withUid(card.text(), QStringLiteral("urn:sha1:0"));
    }
    return 0;
}
