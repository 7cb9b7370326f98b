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

    /** Offers a new contact with @p properties to every editable source; true when one created it. */
    Q_INVOKABLE bool addContact(const QVariantMap &properties);
    /** Asks every editable source to delete the contact @p uri; true when one deleted it. */
    Q_INVOKABLE bool deleteContact(const QString &uri);
};

#endif
