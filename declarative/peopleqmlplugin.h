// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PEOPLEQMLPLUGIN_H
#define ORVEL_PEOPLEQMLPLUGIN_H

#include <QQmlExtensionPlugin>

/** Registers the QML types of the people libraries and gives every engine the avatar provider. */
class PeopleQMLPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    // The interface's identifier without version, which the QML engine accepts too.
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid_old)
public:
    void registerTypes(const char *uri) override;
    void initializeEngine(QQmlEngine *engine, const char *uri) override;
};

#endif
