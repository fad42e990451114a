#pragma once
// Whether there is a desktop to open the window on, looked at before Qt starts: finding none,
// Qt would abort the program with a page about its plugins (over ssh, on a console). Main
// thread, before the QApplication exists.

#include <optional>
#include <string>

struct CommandLine;

// What is missing, in words for a one-line message, if neither an X display nor a Wayland
// compositor answers where Qt would look for them, with the -platform and -display given and
// the environment (QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE); nothing if
// one answers, or if the program is to run on another of Qt's platforms (offscreen, vnc, ...),
// which Qt then looks at itself.
std::optional<std::string> MissingDesktop(const CommandLine& options);
