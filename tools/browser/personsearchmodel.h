// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_BROWSER_PERSONSEARCHMODEL_H
#define LUMOPEOPLE_BROWSER_PERSONSEARCHMODEL_H

#include "personsearchproxymodel.h"

#include <LumoPeople/personsmodel.h>

#include <QCache>
#include <QIcon>
#include <QPair>
#include <QSize>

/**
 * The persons of the list as the user searches them, in the order of its source (a
 * PersonsSortFilterProxyModel sorted by name), found by the rule the QML browser
 * searches by too (see PersonSearchProxyModel).
 *
 * Avatars come as round icons of the avatar size, made once per picture or name: a
 * photo cropped into a circle, or for a person without one, the initials of the name on
 * a coloured circle (see PersonAvatar). Each person has a detail line that tells apart
 * persons of one name.
 */
class PersonSearchModel : public PersonSearchProxyModel
{
    Q_OBJECT
public:
    enum Role {
        /** The line under the name: the organization, else the preferred e-mail address; empty when it has neither. */
        DetailLineRole = Orvel::PersonsModel::UserRole,
    };

    explicit PersonSearchModel(QObject *parent = nullptr);
    ~PersonSearchModel() override;

    /** Makes avatars of the side of @p size, the icon size of the view; 32 × 32 unless changed. */
    void setAvatarSize(const QSize &size);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public Q_SLOTS:
    /** Shows the persons that @p text finds; surrounding blanks do not count, an empty text shows everyone. */
    void setSearchText(const QString &text);

private:
    QIcon avatar(const QModelIndex &index) const;
    QString detailLine(const QModelIndex &index) const;

    // The type of a picture and its cache key.
    using AvatarKey = QPair<int, qint64>;

    QSize m_avatarSize{32, 32};
    // The icons of the pictures shown lately, by the cache key of the picture: the view
    // asks for them whenever it paints a row, and most rows share the placeholder.
    mutable QCache<AvatarKey, QIcon> m_avatars;
    // The initials avatars shown lately, by name.
    mutable QCache<QString, QIcon> m_initials;
};

#endif
