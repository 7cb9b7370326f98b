// SPDX-License-Identifier: LGPL-2.1-or-later
// A Qt plugin of some other interface, which plugin discovery must pass over.
#include <QObject>

class OtherInterfacePlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.OtherInterface")
};

#include "otheriidplugin.moc"
