// SPDX-License-Identifier: LGPL-2.1-or-later
#include "themediconfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QStringList>

namespace
{
const QString s_indexFileName = QStringLiteral("index.theme");
const QString s_themeGroup = QStringLiteral("Icon Theme");
const QString s_directoriesKey = QStringLiteral("Directories");
const QString s_inheritsKey = QStringLiteral("Inherits");
const QString s_sizeKey = QStringLiteral("Size");
const QString s_scaleKey = QStringLiteral("Scale");
const QString s_fallbackTheme = QStringLiteral("hicolor");
// Only raster images hold frames at their pixel positions.
const QStringList s_imageSuffixes{QStringLiteral(".png"), QStringLiteral(".xpm")};

using IniGroups = QHash<QString, QHash<QString, QString>>;

// The "key=value" lines of an index.theme file, by their "[group]".
IniGroups readIniFile(const QString &path)
{
    IniGroups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return groups;
    }
    QHash<QString, QString> *group = nullptr;
    while (!file.atEnd()) {
        // UTF-8 whatever the locale; a byte order mark at the start is dropped.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = &groups[line.mid(1, line.size() - 2)];
            continue;
        }
        const int separator = line.indexOf(QLatin1Char('='));
        if (group && separator > 0 && !line.startsWith(QLatin1Char('#'))) {
            group->insert(line.left(separator).trimmed(), line.mid(separator + 1).trimmed());
        }
    }
    return groups;
}

QStringList listValue(const QHash<QString, QString> &group, const QString &key)
{
    // A missing key gives an empty list, and the trailing comma in "16x16/apps,22x22/apps," adds
    // no entry.
    QStringList values = group.value(key).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &value : values) {
        value = value.trimmed();
    }
    return values;
}

// What one theme's index says: where its icons of one size are, and which themes it inherits.
struct ThemeIndex {
    QStringList directoriesOfSize;
    QStringList inherits;
};

ThemeIndex readThemeIndex(const QStringList &searchPaths, const QString &theme, int size)
{
    ThemeIndex index;
    for (const QString &base : searchPaths) {
        const QString path = base + QLatin1Char('/') + theme + QLatin1Char('/') + s_indexFileName;
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        const IniGroups groups = readIniFile(path);
        const QHash<QString, QString> themeGroup = groups.value(s_themeGroup);
        index.inherits = listValue(themeGroup, s_inheritsKey);
        const QStringList directories = listValue(themeGroup, s_directoriesKey);
        for (const QString &directory : directories) {
            const QHash<QString, QString> group = groups.value(directory);
            // Directories for high-density screens hold images larger than their size says.
            const bool unscaled = group.value(s_scaleKey, QStringLiteral("1")).toInt() == 1;
            // A missing Size reads as 0 and so matches no real size. For size 22, a directory with
            // Size=22 and Scale=2 is passed over, as its images are 44 pixels wide.
            if (unscaled && group.value(s_sizeKey).toInt() == size) {
                index.directoriesOfSize.append(directory);
            }
        }
        // The first index of a theme along the search paths is the one that counts.
        return index;
    }
    return index;
}

QString findInTheme(const QStringList &searchPaths, const QString &theme, const QStringList &directories, const QString &iconName)
{
    // The index's directory order outranks the search path order, and within one directory PNG is
    // tried before XPM.
    for (const QString &directory : directories) {
        // A theme may be spread over several search paths, with one index among them.
        for (const QString &base : searchPaths) {
            for (const QString &suffix : s_imageSuffixes) {
                const QString path = base + QLatin1Char('/') + theme + QLatin1Char('/') + directory + QLatin1Char('/') + iconName + suffix;
                if (QFileInfo(path).isFile()) {
                    return path;
                }
            }
        }
    }
    return QString();
}
}

QString ThemedIconFile::find(const QString &iconName, int size)
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    QStringList pending;
    if (!QIcon::themeName().isEmpty()) {
        pending.append(QIcon::themeName());
    }
    QSet<QString> visited;
    // Depth first through the inherited themes, then the fallback theme.
    while (!pending.isEmpty() || !visited.contains(s_fallbackTheme)) {
        const QString theme = pending.isEmpty() ? s_fallbackTheme : pending.takeFirst();
        // Themes may inherit each other in a circle or share a parent; skipping known ones ends
        // the loop and saves repeated reads.
        if (visited.contains(theme)) {
            continue;
        }
        visited.insert(theme);
        const ThemeIndex index = readThemeIndex(searchPaths, theme, size);
        const QString file = findInTheme(searchPaths, theme, index.directoriesOfSize, iconName);
        if (!file.isEmpty()) {
            return file;
        }
        // Parents go in front of what is waiting. If A inherits B and C, and B inherits D, the
        // order is A, B, D, C and then the fallback, unless one of them names it earlier.
        pending = index.inherits + pending;
    }
    return QString();
}
