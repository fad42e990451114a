#include "X11Window.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <poll.h>

// Last: Xlib's macros (None, Bool, Status, ...) would clash with names in Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

namespace {

// How long the window manager may take to say how wide its frame will be. It answers at once
// (it only looks at the window's type and decorations); this bounds a manager that claims to
// answer and does not.
constexpr std::chrono::milliseconds AnswerTime(1000);

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property of 32-bit values (CARDINAL, WINDOW, ATOM), or nothing.
std::vector<uint32_t> Values(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Whether a window manager runs that answers requests for frame extents: the root's
// _NET_SUPPORTING_WM_CHECK names a window that names itself (a manager that has ended leaves
// its root properties behind), and the root's _NET_SUPPORTED lists the request.
bool AnswersFrameRequests(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request)
{
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> manager = Values(c, root, check, XCB_ATOM_WINDOW);
    if (manager.size() != 1 || Values(c, manager[0], check, XCB_ATOM_WINDOW) != manager)
        return false;
    for (const uint32_t supported : Values(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM))
        if (supported == request)
            return true;
    return false;
}

// Waits, for at most AnswerTime, until the window's property has been given a value.
bool WaitForProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    const auto deadline = std::chrono::steady_clock::now() + AnswerTime;
    for (;;) {
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->window == window && notify->atom == property && notify->state == XCB_PROPERTY_NEW_VALUE)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (xcb_connection_has_error(c) || left.count() <= 0)
            return false;
        pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&readable, 1, static_cast<int>(left.count()) + 1);
    }
}

// The frame the window manager will give the unmapped window, in screen pixels: left, right,
// top, bottom. Asked over a connection of its own, whose events are its own to wait for
// (Qt's events are read by Qt).
std::vector<uint32_t> RequestFrameExtents(const char* display, xcb_window_t window)
{
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(display, nullptr),
                                                                                    xcb_disconnect);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c))
        return {};
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return {};
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    if (!AnswersFrameRequests(c, geometry->root, request))
        return {};

    // Told of the window's property changes before the request goes out, so that the answer
    // cannot be missed.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &events);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(c, 0, geometry->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    if (!WaitForProperty(c, window, extents))
        return {};
    std::vector<uint32_t> frame = Values(c, window, extents, XCB_ATOM_CARDINAL);
    if (frame.size() != 4)
        return {};
    return frame;
}

// WM_ICON_NAME in the locale's encoding, as Qt writes WM_NAME.
void SetIconName(Display* display, xcb_window_t window, const QString& name)
{
    if (name.isEmpty())
        return;
    QByteArray text = name.toLocal8Bit();
    char* list[] = {text.data()};
    XTextProperty property{};
    if (XmbTextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) < Success)
        return;
    XSetWMIconName(display, window, &property);
    XFree(property.value);
    XFlush(display);
}

// Watches Qt's X events for the window's DestroyNotify. A window that Qt destroys itself is
// no longer the QWindow's by then (it has another native window, or none), so only a
// destruction from outside counts. A child of the QWindow.
class DestroyWatch : public QObject, public QAbstractNativeEventFilter {
public:
    DestroyWatch(QWindow* window, xcb_window_t id, std::function<void()> gone)
        : QObject(window), window_(window), id_(id), gone_(std::move(gone))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !gone_)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroyed->window == id_ && window_->handle() && window_->winId() == id_)
            QTimer::singleShot(0, this, std::exchange(gone_, nullptr));  // not from inside Qt's event handling
        return false;
    }

private:
    QWindow* const window_;
    const xcb_window_t id_;
    std::function<void()> gone_;
};

}  // namespace

std::optional<QMargins> PrepareFirstMap(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());  // created now, mapped when shown
    SetIconName(x11->display(), id, window->windowIconText());

    const std::vector<uint32_t> frame = RequestFrameExtents(XDisplayString(x11->display()), id);
    if (frame.empty())
        return std::nullopt;
    // In logical pixels, rounded as Qt rounds QWindow::frameMargins.
    const qreal ratio = window->windowHandle()->devicePixelRatio();
    const auto logical = [ratio](uint32_t pixels) { return qRound(pixels / ratio); };
    return QMargins(logical(frame[0]), logical(frame[2]), logical(frame[1]), logical(frame[3]));
}

void OnDestroyedFromOutside(QWidget* window, std::function<void()> gone)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->windowHandle())
        return;
    new DestroyWatch(window->windowHandle(), static_cast<xcb_window_t>(window->winId()), std::move(gone));
}
