/*
 * Settles which platforms Qt is to be asked for and words the message for when it has a plugin for
 * none of them. PlatformsToTry reads the options and the environment, and has FindPlugins scan the
 * folders only where a platform was asked for. MissingPlatformPlugin then works from that result
 * alone and looks at no folder itself.
 */
#include "QtPlatform.h"

#include "CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>

namespace {

// The platforms of the plugins in the folders where Qt looks for them, into platforms.
void FindPlugins(const CommandLine& options, QtPlatforms& platforms)
{
    // The plugin path's own files, then "platforms" in each of the library paths
    // (QCoreApplication::libraryPaths), to which Qt adds the plugin path.
    QStringList folders;
    const QString pluginPath =
        options.platformPluginPath.value_or(qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"));
    // Skipping empty parts keeps an unset variable from adding an empty path, which would become
    // "/platforms" at the root.
    QStringList libraryPaths = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    libraryPaths << QLibraryInfo::path(QLibraryInfo::PluginsPath)
                 << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!pluginPath.isEmpty())
        folders << pluginPath;
    for (const QString& path : libraryPaths)
        folders << path + QStringLiteral("/platforms");
    if (!pluginPath.isEmpty())
        folders << pluginPath + QStringLiteral("/platforms");

    // Each plugin's platforms are the keys of its metadata, which Qt reads without loading it.
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // Canonical paths make a folder that is listed twice, or reached through a link, count
        // once.
        if (!dir.exists() || platforms.folders.contains(dir.canonicalPath()))
            continue;
        platforms.folders << dir.canonicalPath();
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
            if (!QLibrary::isLibrary(file.fileName()))
                continue;
            const QJsonObject metaData = QPluginLoader(file.absoluteFilePath()).metaData();
            // A library without this metadata yields an empty array and adds nothing. Keys are
            // lowered to compare equal to the names from PlatformsToTry.
            for (const QJsonValue key : metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray())
                platforms.plugins << key.toString().toLower();
        }
    }
    // When none of the folders exists, all the candidates are kept, so that the message can still
    // say where plugins were looked for.
    if (platforms.folders.isEmpty())
        platforms.folders = folders;
    platforms.plugins.removeDuplicates();
    platforms.plugins.sort();
}

}  // namespace

QtPlatforms PlatformsToTry(const CommandLine& options)
{
    QtPlatforms platforms;
    const QString asked = options.platform.value_or(qEnvironmentVariable("QT_QPA_PLATFORM"));
    // The option counts as asked for even when its value is empty; the variable only when it has
    // text.
    platforms.asked = options.platform || !asked.isEmpty();
    if (!platforms.asked) {
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
            platforms.names << QStringLiteral("wayland");
        platforms.names << QStringLiteral("xcb");
        return platforms;
    }
    for (const QString& entry : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // "Wayland; xcb:a=1" gives "wayland" and "xcb": the options go from the first colon on,
        // then the blanks and the case.
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        if (!name.isEmpty())
            platforms.names << name;
    }
    FindPlugins(options, platforms);
    return platforms;
}

std::optional<std::string> MissingPlatformPlugin(const QtPlatforms& platforms)
{
    if (!platforms.asked)
        return std::nullopt;
    for (const QString& name : platforms.names)
        if (platforms.plugins.contains(name))
            return std::nullopt;

    QStringList asked;
    for (const QString& name : platforms.names)
        asked << QLatin1Char('"') + name + QLatin1Char('"');
    // Reached when the request held no name, such as ";": the message then shows an empty pair of
    // quotes.
    if (asked.isEmpty())
        asked << QStringLiteral("\"\"");
    const QString missing = QStringLiteral("Qt has no platform plugin ") + asked.join(QStringLiteral(" or "));
    const QString there =
        platforms.plugins.isEmpty()
            ? QStringLiteral(", and there are none in %1").arg(platforms.folders.join(QStringLiteral(" or ")))
            : QStringLiteral("; those in %1 are %2")
                  .arg(platforms.folders.join(QStringLiteral(" and ")), platforms.plugins.join(QStringLiteral(", ")));
    return LocalText(missing + there);
}
