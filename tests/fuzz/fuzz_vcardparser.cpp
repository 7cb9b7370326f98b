// SPDX-License-Identifier: LGPL-2.1-or-later
#include <vcardcontactmapping.h>
#include <vcardparser.h>
#include <vcardwriter.h>

#include <LumoPeopleBackend/abstractcontact.h>

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
/** Whether @p a and @p b are the same contact property value; images are compared by their pixels. */
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.userType() == QMetaType::QImage && b.userType() == QMetaType::QImage) {
        return a.value<QImage>() == b.value<QImage>();
    }
    return a == b;
}
}

// Parses arbitrary bytes, draws contact properties from every card and edits one and its UID, as the data source does.
// The card texts and the single properties the source reads instead must agree with the whole parse.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(bytes, &problems);
    QStringList textProblems;
    const QVector<QByteArray> texts = VCardParser::cardTexts(bytes, &textProblems);
    if (textProblems != problems || texts.size() != cards.size()) {
        std::abort();
    }
    QStringList keys = VCardContactMapping::writableKeys();
    keys << Orvel::AbstractContact::VCardProperty << Orvel::AbstractContact::UidProperty;
    for (int i = 0; i < cards.size(); ++i) {
        const VCard &card = cards.at(i);
        if (texts.at(i) != card.text()) {
            std::abort();
        }
        const QVariantMap properties = VCardContactMapping::contactProperties(card);
        for (const QString &key : qAsConst(keys)) {
            if (!sameValue(VCardContactMapping::contactProperty(card.text(), key), properties.value(key))) {
                std::abort();
            }
        }
        VCardContactMapping::withProperty(card.text(), Orvel::AbstractContact::NameProperty,
                                          properties.value(Orvel::AbstractContact::NameProperty));
        VCardWriter::withUid(card.text(), QStringLiteral("urn:sha1:0"));
    }
    return 0;
}
