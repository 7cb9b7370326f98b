/*
 * Answers QML image requests by turning the id back into a person URI, looking the person up and
 * returning the picture as a pixmap. A failure at any step, from decoding to the picture itself,
 * ends in a null pixmap. The size is settled last, once there is a picture to report it for.
 */
#include "avatarimageprovider.h"

#include "declarativelogging.h"

#include <LumoPeople/persondata.h>
#include <LumoPeopleBackend/abstractcontact.h>
#include "personpicture.h"

#include <QImage>

namespace
{
// The part of an avatar id before the first "#", whatever follows it.
QString personKey(const QString &id)
{
    const int hash = id.indexOf(QLatin1Char('#'));
    return hash < 0 ? id : id.left(hash);
}

QPixmap pictureOf(const Orvel::PersonData &person)
{
    const QVariant picture = person.contactCustomProperty(Orvel::AbstractContact::PictureProperty);
    // Holds for a QPixmap in the variant too, as Qt converts it to QImage.
    if (picture.canConvert<QImage>()) {
        return QPixmap::fromImage(picture.value<QImage>());
    }
    if (picture.canConvert<QUrl>()) {
        return Orvel::PersonPicture::fromLocalFile(picture.toUrl());
    }
    return QPixmap();
}

// The requested size within MaximumSide on either side, its proportions kept.
QSize boundedSize(const QSize &requested)
{
    const QSize limit(AvatarImageProvider::MaximumSide, AvatarImageProvider::MaximumSide);
    if (requested.width() <= limit.width() && requested.height() <= limit.height()) {
        return requested;
    }
    // 8192 x 2048 becomes 4096 x 1024. For 100000 x 1 the height would round down to 0, so it is
    // raised to 1.
    return requested.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}
}

AvatarImageProvider::AvatarImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Pixmap)
{
}

QPixmap AvatarImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    // With this flag a malformed id gives an empty array; by default illegal characters would be
    // skipped and the rest decoded to some other text.
    const QByteArray bytes = QByteArray::fromBase64(personKey(id).toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (bytes.isEmpty()) {
        qCDebug(LUMO_PEOPLE_DECLARATIVE) << "AvatarImageProvider:" << id << "could not be decoded as a person uri";
        return QPixmap();
    }
    // Up to the first NUL, if any.
    const QString personUri = QString::fromUtf8(bytes.constData());
    // Bytes that begin with a NUL pass the check above but leave an empty text here.
    if (personUri.isEmpty()) {
        qCDebug(LUMO_PEOPLE_DECLARATIVE) << "AvatarImageProvider:"
                                         << "passed person uri" << personUri << "was not valid utf8";
        return QPixmap();
    }
    const Orvel::PersonData person(personUri);
    if (!person.isValid()) {
        qCDebug(LUMO_PEOPLE_DECLARATIVE) << "AvatarImageProvider:"
                                         << "No contact found with person uri" << personUri;
        return QPixmap();
    }

    const QPixmap pixmap = pictureOf(person);
    if (pixmap.isNull()) {
        return pixmap;
    }
    // An image without sourceSize asks with an empty size: it gets the picture as it is.
    if (requestedSize.isEmpty()) {
        // A request with just one side set also lands here, since a size is empty when either side
        // is.
        if (size) {
            *size = pixmap.size();
        }
        return pixmap;
    }
    const QSize scaledSize = boundedSize(requestedSize);
    if (size) {
        *size = scaledSize;
    }
    // Ignoring the proportions yields exactly the size reported above; a picture of another shape
    // is stretched.
    return pixmap.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
