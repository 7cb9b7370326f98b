#include "personpicture.h"

#include <QFileInfo>
#include <QPixmapCache>

using namespace Orvel;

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

QPixmap PersonPicture::fromLocalFile(const QUrl &url)
{
    if (!url.isLocalFile()) {
        return QPixmap();
    }
    const QString path = url.toLocalFile();
    if (!QFileInfo(path).isFile()) {
        return QPixmap();
    }
    return QPixmap(path);
}
