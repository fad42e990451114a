#pragma once
// The platforms Qt is to try for the window, and whether Qt has a plugin for one of them,
// looked at before Qt starts: a platform that Qt cannot find a plugin for ends the program in
// an abort with a page about its plugins. Main thread, before the QApplication exists.

#include <QStringList>

#include <optional>
#include <string>

struct CommandLine;

struct QtPlatforms {
    QStringList names;  // in the order Qt tries them, in lower case, without their ":options"
    bool asked = false;  // by -platform or QT_QPA_PLATFORM, not Qt's default
    // Where they were asked for: the platforms that Qt has plugins for, and the folders that
    // hold those plugins.
    QStringList plugins, folders;
};

// As Qt chooses them: those asked for, by -platform or else QT_QPA_PLATFORM (a list such as
// "wayland;xcb", of which Qt passes by those it has no plugin for); else Qt's default, X11,
// with Wayland first where the session has a compositor (WAYLAND_DISPLAY, XDG_SESSION_TYPE).
// Qt's plugins are looked for where Qt looks (the plugin path of -platformpluginpath or
// QT_QPA_PLATFORM_PLUGIN_PATH, and "platforms" in QT_PLUGIN_PATH's folders, in
// QLibraryInfo::PluginsPath and beside the program), by the platforms their metadata names.
QtPlatforms PlatformsToTry(const CommandLine& options);

// If Qt has a plugin for none of the platforms asked for, what is missing and which plugins
// there are, in words for a one-line message. Nothing for Qt's default, whose plugins come
// with Qt.
std::optional<std::string> MissingPlatformPlugin(const QtPlatforms& platforms);
