// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_DECLARATIVEPERSONDATA_H
#define ORVEL_DECLARATIVEPERSONDATA_H

#include <LumoPeople/persondata.h>

#include <QObject>
#include <QString>

/**
 * Follows one person for QML: set personUri, read person and an avatar URI.
 *
 * Every change of URI replaces the owned PersonData and emits personChanged(), followed
 * by photoImageProviderUriChanged(); every change of the person's data emits
 * photoImageProviderUriChanged() alone, so that images reload their avatar.
 */
class DeclarativePersonData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString personUri READ personUri WRITE setPersonUri NOTIFY personChanged)
    Q_PROPERTY(Orvel::PersonData *person READ person NOTIFY personChanged)
    Q_PROPERTY(QString photoImageProviderUri READ photoImageProviderUri NOTIFY photoImageProviderUriChanged)
public:
    explicit DeclarativePersonData(QObject *parent = nullptr);

    /** Follows the person or contact @p personUri; an empty URI follows nobody. */
    void setPersonUri(const QString &personUri);
    QString personUri() const;
    /** The person followed, owned by this object; null without URI. */
    Orvel::PersonData *person() const;
    /** A new avatar URI for the person on every read. */
    QString photoImageProviderUri() const;

Q_SIGNALS:
    void personChanged();
    void photoImageProviderUriChanged();

private:
    QString m_personUri;
    Orvel::PersonData *m_person = nullptr;
};

#endif
