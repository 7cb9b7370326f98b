// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_DECLARATIVEPERSONPLUGINMANAGER_H
#define ORVEL_DECLARATIVEPERSONPLUGINMANAGER_H

#include <QObject>
#include <QVariantMap>

/** Adds and deletes contacts from QML through the editable data sources of the registry. */
class DeclarativePersonPluginManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /** Creates a contact of @p properties in the first editable source, in registry order, that takes it. */
    Q_INVOKABLE bool addContact(const QVariantMap &properties);
    /** Creates a contact of @p properties in the editable source @p sourceId only. */
    Q_INVOKABLE bool addContact(const QVariantMap &properties, const QString &sourceId);
    /** Asks every editable source to delete the contact @p uri; true when one deleted it. */
    Q_INVOKABLE bool deleteContact(const QString &uri);
};

#endif
