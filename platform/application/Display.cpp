/*
 * Tells whether a desktop can be reached by opening a trial connection and dropping it at once.
 * MissingDesktop reduces the platform list to two flags, X11 and Wayland, probes X first and
 * returns at the first answer. When no probe succeeds it words the reasons, quoting the same
 * display name and socket path that were probed.
 */
#include "Display.h"

#include "CommandLine.h"
#include "QtPlatform.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace {

// Connects to the X display as Qt's X11 plugin does (an empty name: $DISPLAY).
bool XAnswers(const QString& display)
{
    const QByteArray name = display.toLocal8Bit();
    // xcb_connect returns an object even when it fails, never null, so the error has to be asked
    // for, and a failed connection needs xcb_disconnect too.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.isEmpty() ? nullptr : name.constData(), nullptr), xcb_disconnect);
    return !xcb_connection_has_error(connection.get());
}

// Where the Wayland compositor listens, as libwayland finds it: $WAYLAND_DISPLAY, by default
// wayland-0, in $XDG_RUNTIME_DIR unless it is a path of its own.
QString WaylandSocket()
{
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (QDir::isAbsolutePath(name))
        return name;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Empty stands for "no directory to look in": WaylandAnswers refuses it, and MissingDesktop
    // words it as XDG_RUNTIME_DIR not set.
    return runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + name;
}

bool WaylandAnswers(const QString& socketPath)
{
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))  // a connection handed over by the parent
        return true;
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    // The >= keeps a byte for the terminating zero, which the zeroed address supplies: with
    // Linux's 108-byte sun_path, 107 bytes is the longest path that passes.
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    // A socket file can outlive its compositor, so its existence proves nothing; connecting to it
    // then fails.
    const bool answers = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return answers;
}

}  // namespace

std::optional<std::string> MissingDesktop(const CommandLine& options, const QtPlatforms& platforms)
{
    bool x11 = false, wayland = false;
    for (const QString& name : platforms.names) {
        if (platforms.asked && !platforms.plugins.contains(name))
            continue;  // Qt passes it by
        // The prefix also takes in names such as wayland-egl.
        if (name == QLatin1String("xcb"))
            x11 = true;
        else if (name.startsWith(QLatin1String("wayland")))
            wayland = true;
        else
            return std::nullopt;
    }

    // An empty -display is $DISPLAY to Qt's X11 plugin.
    const QString display = options.display.value_or(QString()).isEmpty() ? qEnvironmentVariable("DISPLAY") : *options.display;
    if (x11 && !display.isEmpty() && XAnswers(display))
        return std::nullopt;
    const QString socket = WaylandSocket();
    if (wayland && WaylandAnswers(socket))
        return std::nullopt;

    QStringList why;
    if (x11)
        why << (display.isEmpty() ? QStringLiteral("DISPLAY is not set")
                                  : QStringLiteral("the X display %1 does not answer").arg(display));
    if (wayland)
        why << (socket.isEmpty() ? QStringLiteral("XDG_RUNTIME_DIR is not set")
                                 : QStringLiteral("no Wayland compositor answers at %1").arg(socket));
    else if (!platforms.asked)
        why << QStringLiteral("WAYLAND_DISPLAY is not set");
    // Asked for xcb alone with DISPLAY=:5 dead, the result is "no X display to open the window on
    // (the X display :5 does not answer)".
    const char* what = !platforms.asked || (x11 && wayland) ? "no X display and no Wayland compositor"
                       : x11                                ? "no X display"
                                                            : "no Wayland compositor";
    return std::string(what) + " to open the window on (" + LocalText(why.join(QStringLiteral("; "))) + ")";
}
