// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMO_VPLUGINMETADATA_H
#define LUMO_VPLUGINMETADATA_H

#include <LumoCoreAddons/lumocoreaddons_export.h>

#include <QJsonObject>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>
#include <QVector>

#include <functional>

class VPluginMetaDataPrivate;

/**
 * What is known about one installed plugin without loading it: its file and the JSON
 * metadata compiled into it.
 *
 * The plugin's JSON may carry {"VPlugin": {"Id": "...", "Name": "..."}}; everything else in
 * it is left to the plugin and its host and is available through rawData().
 */
class LUMOCOREADDONS_EXPORT VPluginMetaData
{
public:
    /** An invalid metadata object. */
    VPluginMetaData();
    VPluginMetaData(const VPluginMetaData &other);
    VPluginMetaData &operator=(const VPluginMetaData &other);
    ~VPluginMetaData();

    /**
     * The plugins of a namespace, such as "orvel/datasource": for each directory of
     * QCoreApplication::libraryPaths(), in that order, the plugin libraries in its
     * subdirectory @p pluginNamespace, by file name. Only plugins exporting a
     * VPluginFactory are listed; files that are no such plugin are skipped. When two
     * directories hold a plugin of the same file name, the earlier directory's wins.
     * A @p filter, when given, keeps only the plugins it accepts.
     * The libraries are not loaded.
     */
    static QVector<VPluginMetaData> findPlugins(const QString &pluginNamespace,
                                                const std::function<bool(const VPluginMetaData &)> &filter = {});

    /** The absolute path of the plugin library. */
    QString fileName() const;
    /** The "Id" of the plugin's "VPlugin" metadata, or else the file name without its suffix. */
    QString pluginId() const;
    /** The "Name" of the plugin's "VPlugin" metadata; empty when there is none. */
    QString name() const;
    /** The plugin's own JSON metadata object. */
    QJsonObject rawData() const;
    /** Whether this describes a plugin, that is, came out of findPlugins(). */
    bool isValid() const;

private:
    VPluginMetaData(const QString &fileName, const QJsonObject &rawData);

    QSharedDataPointer<VPluginMetaDataPrivate> d;
};

Q_DECLARE_METATYPE(VPluginMetaData)

#endif
