#ifndef LUMOPEOPLE_BROWSER_PERSONSEARCHMODEL_H
#define LUMOPEOPLE_BROWSER_PERSONSEARCHMODEL_H

#include "personsearchproxymodel.h"

#include <QCache>
#include <QIcon>
#include <QPair>
#include <QSize>

/**
 * The persons of the list as the user searches them, in the order of its source (a
 * PersonsSortFilterProxyModel sorted by name), found by the rule the QML browser
 * searches by too (see PersonSearchProxyModel).
 *
 * Photos come as icons of the avatar size, scaled once per picture.
 */
class PersonSearchModel : public PersonSearchProxyModel
{
    Q_OBJECT
public:
    explicit PersonSearchModel(QObject *parent = nullptr);
    ~PersonSearchModel() override;

    /** Scales photos to fit @p size, the icon size of the view; 32 × 32 unless changed. */
    void setAvatarSize(const QSize &size);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public Q_SLOTS:
    /** Shows the persons that @p text finds; surrounding blanks do not count, an empty text shows everyone. */
    void setSearchText(const QString &text);

private:
    // The type of a picture and its cache key.
    using AvatarKey = QPair<int, qint64>;

    QSize m_avatarSize{32, 32};
    // The icons of the pictures shown lately, by the cache key of the picture: the view
    // asks for them whenever it paints a row, and most rows share the placeholder.
    mutable QCache<AvatarKey, QIcon> m_avatars;
};

#endif
