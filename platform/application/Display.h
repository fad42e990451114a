#pragma once
// Whether there is a desktop to open the window on, looked at before Qt starts: finding none,
// Qt would abort the program with a page about its plugins (over ssh, on a console). Main
// thread, before the QApplication exists.

#include <optional>
#include <string>

struct CommandLine;
struct QtPlatforms;

// What is missing, in words for a one-line message, if neither an X display nor a Wayland
// compositor answers where Qt would look for them, on the platforms it is to try and has
// plugins for (QtPlatform.h), with the -display given and the environment (DISPLAY,
// WAYLAND_DISPLAY, XDG_RUNTIME_DIR); nothing if one answers, or if the program is to run on
// another of Qt's platforms (offscreen, vnc, ...), which Qt then looks at itself.
std::optional<std::string> MissingDesktop(const CommandLine& options, const QtPlatforms& platforms);
