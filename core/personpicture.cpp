#include "personpicture.h"

#include <QFileInfo>

using namespace Orvel;

QPixmap PersonPicture::placeholder()
{
    static const QString path = QStringLiteral(":/org.vantor.orvel/pixmaps/dummy_avatar.png");
    return QPixmap(path);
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
