// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONDATA_H
#define ORVEL_PERSONDATA_H

#include <LumoPeople/lumopeople_export.h>

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace Orvel
{
class PersonDataPrivate;

/**
 * Follows one person live: name, photo, presence, e-mail addresses, groups and custom
 * properties.
 *
 * Built from a person URI or a contact URI. The person's contacts are worked out from
 * the person database; each is then followed through its data source's contact
 * monitor, and every change is announced by dataChanged(). Merges and unmerges, made
 * here or by another program, are followed too: an object built from a person URI
 * shows the contacts stored under it, one built from a contact URI the person that
 * holds that contact, or the contact alone once it belongs to no stored person.
 * isEditable() is read when asked, although the property is marked constant.
 */
class LUMOPEOPLE_EXPORT PersonData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY dataChanged)
    Q_PROPERTY(QPixmap photo READ photo NOTIFY dataChanged)
    Q_PROPERTY(QString presenceIconName READ presenceIconName NOTIFY dataChanged)
    Q_PROPERTY(bool isEditable READ isEditable CONSTANT)
public:
    /** Follows the person that @p id names: a person URI, or the URI of one of its contacts. */
    explicit PersonData(const QString &id, QObject *parent = nullptr);
    ~PersonData() override;

    /** The person URI; a lone contact's own URI when it belongs to no stored person. */
    QString personUri() const;
    /** The contacts currently aggregated, in aggregation order. */
    QStringList contactUris() const;
    /** Whether the object names a person (personUri() is not empty). */
    bool isValid() const;

    QString name() const;
    QString presence() const;
    QUrl pictureUrl() const;
    QString email() const;
    /** Every group of the person's contacts, without duplicates. */
    QStringList groups() const;
    /** Every e-mail address of the person's contacts, without duplicates. */
    QStringList allEmails() const;
    /** The person's picture, as picture() gives it, or the placeholder avatar. */
    QPixmap photo() const;
    /**
     * The person's picture scaled to exactly @p size, or to at most 512 pixels on a side when
     * @p size is empty; a null image when the person has none that may be shown. Pictures of
     * more than 40 megapixels are refused undecoded; each is decoded once per size and then
     * served from a bounded cache until the contact changes.
     */
    QImage picture(const QSize &size = QSize()) const;
    /** The icon name for the person's presence. */
    QString presenceIconName() const;
    /** Whether setContactCustomProperty() can work: the person is one editable contact. */
    bool isEditable() const;

    /** The person's value for @p key, unchanged. */
    Q_INVOKABLE QVariant contactCustomProperty(const QString &key) const;
    /** Writes @p key on the person's single editable contact; false otherwise. */
    Q_INVOKABLE bool setContactCustomProperty(const QString &key, const QVariant &value);

Q_SIGNALS:
    /** A contact of the person was delivered, changed or removed, or the person's contacts changed. */
    void dataChanged();

private Q_SLOTS:
    void onContactChanged();

private:
    friend class PersonDataPrivate;
    std::unique_ptr<PersonDataPrivate> const d;
};

}

#endif
