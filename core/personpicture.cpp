// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personpicture.h"

#include "corelogging.h"

#include <QCache>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QPixmapCache>
#include <QUrl>
#include <QVector>

#include <algorithm>

using namespace Orvel;

namespace
{
constexpr int s_cacheKilobytes = 64 * 1024;
// A view whose size follows its window asks for ever new sizes; the latest ones are kept.
constexpr int s_sizesPerContact = 4;

/** The cached pictures of one contact, at each size they were asked for. */
struct ContactPictures {
    struct Picture {
        QSize size;
        QImage image;
        PersonPicture::Origin origin;
    };

    // Keeps the contact alive, so that no other contact can take over its address.
    AbstractContact::Ptr contact;
    QVector<Picture> pictures;

    int kilobytes() const
    {
        qint64 bytes = 0;
        for (const Picture &picture : pictures) {
            bytes += picture.image.sizeInBytes();
        }
        // Null results cost something too, so that their number stays bounded.
        return int(bytes / 1024) + 1;
    }
};

void clearCache();

class PictureCache
{
public:
    PictureCache()
        : m_cache(s_cacheKilobytes)
    {
        // The contacts held may come from plugins, whose code must still be there when they go.
        qAddPostRoutine(clearCache);
    }

    bool find(const AbstractContact *contact, const QSize &size, ContactPictures::Picture *found)
    {
        const QMutexLocker locker(&m_mutex);
        if (const ContactPictures *const cached = m_cache.object(contact)) {
            for (const ContactPictures::Picture &picture : cached->pictures) {
                if (picture.size == size) {
                    *found = picture;
                    return true;
                }
            }
        }
        return false;
    }

    void insert(const AbstractContact::Ptr &contact, const ContactPictures::Picture &picture)
    {
        const QMutexLocker locker(&m_mutex);
        ContactPictures *pictures = m_cache.take(contact.data());
        if (!pictures) {
            pictures = new ContactPictures{contact, {}};
        }
        // Another thread may have decoded the same picture meanwhile.
        const auto sameSize = [&picture](const ContactPictures::Picture &cached) {
            return cached.size == picture.size;
        };
        if (std::none_of(pictures->pictures.cbegin(), pictures->pictures.cend(), sameSize)) {
            if (pictures->pictures.size() == s_sizesPerContact) {
                pictures->pictures.removeFirst();
            }
            pictures->pictures.append(picture);
        }
        m_cache.insert(contact.data(), pictures, pictures->kilobytes());
    }

    void remove(const AbstractContact *contact)
    {
        const QMutexLocker locker(&m_mutex);
        m_cache.remove(contact);
    }

    void clear()
    {
        const QMutexLocker locker(&m_mutex);
        m_cache.clear();
    }

private:
    QMutex m_mutex;
    QCache<const AbstractContact *, ContactPictures> m_cache;
};

Q_GLOBAL_STATIC(PictureCache, s_cache)

void clearCache()
{
    s_cache->clear();
}

/** @p size itself, or the size of a picture of @p full pixels when none is asked for. */
QSize shownSize(const QSize &full, const QSize &size)
{
    if (!size.isEmpty()) {
        return size;
    }
    const QSize bound(PersonPicture::DefaultSide, PersonPicture::DefaultSide);
    if (full.width() <= bound.width() && full.height() <= bound.height()) {
        return full;
    }
    return full.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

/** Why a picture of @p size is refused, for a warning. */
QByteArray tooLarge(const QSize &size)
{
    return QStringLiteral("of %1 x %2 pixels refused: a picture may have at most %3 pixels")
        .arg(size.width())
        .arg(size.height())
        .arg(AbstractContact::MaximumPicturePixels)
        .toUtf8();
}

QImage shownImage(const QImage &image, const QSize &size)
{
    if (image.isNull()) {
        return QImage();
    }
    if (!AbstractContact::isAllowedPictureSize(image.size())) {
        qCWarning(LUMO_PEOPLE_CORE) << "Contact picture" << tooLarge(image.size()).constData();
        return QImage();
    }
    const QSize shown = shownSize(image.size(), size);
    return shown == image.size() ? image : image.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The header first: only a picture of an allowed size is decoded, and a large one only at the size shown.
QImage shownFile(const QUrl &url, const QSize &size)
{
    if (!url.isLocalFile()) {
        return QImage();
    }
    const QString path = url.toLocalFile();
    if (!QFileInfo(path).isFile()) {
        return QImage();
    }
    QImageReader reader(path);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The size check below is the limit; Qt 6's own default one refuses smaller pictures.
    reader.setAllocationLimit(0);
#endif
    const QSize full = reader.size();
    if (!AbstractContact::isAllowedPictureSize(full)) {
        if (full.isValid()) {
            qCWarning(LUMO_PEOPLE_CORE) << "Picture file" << path << tooLarge(full).constData();
        }
        return QImage();
    }
    const QSize shown = shownSize(full, size);
    if (shown != full) {
        reader.setScaledSize(shown);
    }
    return reader.read();
}

ContactPictures::Picture decode(const AbstractContact &contact, const QSize &size)
{
    const QVariant value = contact.customProperty(AbstractContact::PictureProperty);
    if (value.canConvert<QImage>()) {
        return {size, shownImage(value.value<QImage>(), size), PersonPicture::Origin::Image};
    }
    if (value.canConvert<QUrl>()) {
        return {size, shownFile(value.toUrl(), size), PersonPicture::Origin::File};
    }
    return {size, QImage(), PersonPicture::Origin::Image};
}
}

QPixmap PersonPicture::placeholder()
{
    static const QString path = QStringLiteral(":/org.vantor.orvel/pixmaps/dummy_avatar.png");
    // Kept under a key of our own: loading by file name asks the resource for its time
    // stamp on every call, and turning that into local time reads the time zone file.
    static const QString cacheKey = QStringLiteral("orvel-placeholder-avatar");
    QPixmap pixmap;
    if (!QPixmapCache::find(cacheKey, &pixmap)) {
        pixmap = QPixmap(path);
        QPixmapCache::insert(cacheKey, pixmap);
    }
    return pixmap;
}

QImage PersonPicture::ofContact(const AbstractContact::Ptr &contact, const QSize &size, Origin *origin)
{
    if (!contact) {
        return QImage();
    }
    if (!size.isEmpty() && !AbstractContact::isAllowedPictureSize(size)) {
        qCWarning(LUMO_PEOPLE_CORE) << "Scaled picture" << tooLarge(size).constData();
        return QImage();
    }
    // Every empty size asks for the same.
    const QSize key = size.isEmpty() ? QSize() : size;
    ContactPictures::Picture picture;
    if (!s_cache->find(contact.data(), key, &picture)) {
        // Decoded outside the lock: other contacts' pictures need not wait for this one.
        picture = decode(*contact, key);
        s_cache->insert(contact, picture);
    }
    if (origin && !picture.image.isNull()) {
        *origin = picture.origin;
    }
    return picture.image;
}

void PersonPicture::forget(const AbstractContact *contact)
{
    if (!s_cache.isDestroyed()) {
        s_cache->remove(contact);
    }
}
