// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vpluginmetadata.h"

#include "vpluginfactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QLibrary>
#include <QPluginLoader>
#include <QSet>

namespace
{
// Keys of the metadata Qt compiles into a plugin, and of our part of it.
const QLatin1String s_iidKey("IID");
const QLatin1String s_metaDataKey("MetaData");
const QLatin1String s_pluginKey("VPlugin");
const QLatin1String s_idKey("Id");
const QLatin1String s_nameKey("Name");
}

class VPluginMetaDataPrivate : public QSharedData
{
public:
    QString fileName;
    QString pluginId;
    QString name;
    QJsonObject rawData;
};

VPluginMetaData::VPluginMetaData()
    : d(new VPluginMetaDataPrivate)
{
}

VPluginMetaData::VPluginMetaData(const QString &fileName, const QJsonObject &rawData)
    : d(new VPluginMetaDataPrivate)
{
    const QJsonObject plugin = rawData.value(s_pluginKey).toObject();
    d->fileName = fileName;
    d->pluginId = plugin.value(s_idKey).toString();
    if (d->pluginId.isEmpty()) {
        d->pluginId = QFileInfo(fileName).completeBaseName();
    }
    d->name = plugin.value(s_nameKey).toString();
    d->rawData = rawData;
}

VPluginMetaData::VPluginMetaData(const VPluginMetaData &other) = default;
VPluginMetaData &VPluginMetaData::operator=(const VPluginMetaData &other) = default;
VPluginMetaData::~VPluginMetaData() = default;

QVector<VPluginMetaData> VPluginMetaData::findPlugins(const QString &pluginNamespace,
                                                      const std::function<bool(const VPluginMetaData &)> &filter)
{
    const QString factoryIid = QStringLiteral(V_PLUGIN_FACTORY_IID);
    QVector<VPluginMetaData> plugins;
    // File names already taken by a plugin of an earlier directory.
    QSet<QString> seen;
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    for (const QString &libraryPath : libraryPaths) {
        const QDir dir(libraryPath + QLatin1Char('/') + pluginNamespace);
        const QStringList entries = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &entry : entries) {
            if (seen.contains(entry) || !QLibrary::isLibrary(entry)) {
                continue;
            }
            const QString fileName = dir.absoluteFilePath(entry);
            // Reads the metadata section of the file; the library is not loaded.
            const QJsonObject qtMetaData = QPluginLoader(fileName).metaData();
            if (qtMetaData.value(s_iidKey).toString() != factoryIid) {
                continue;
            }
            seen.insert(entry);
            const VPluginMetaData plugin(fileName, qtMetaData.value(s_metaDataKey).toObject());
            if (!filter || filter(plugin)) {
                plugins.append(plugin);
            }
        }
    }
    return plugins;
}

QString VPluginMetaData::fileName() const
{
    return d->fileName;
}

QString VPluginMetaData::pluginId() const
{
    return d->pluginId;
}

QString VPluginMetaData::name() const
{
    return d->name;
}

QJsonObject VPluginMetaData::rawData() const
{
    return d->rawData;
}

bool VPluginMetaData::isValid() const
{
    return !d->fileName.isEmpty();
}
