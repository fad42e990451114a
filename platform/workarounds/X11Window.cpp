// What it works around: two things Qt's X11 plugin leaves out. It writes a window's icon text
// only as the EWMH icon name (_NET_WM_ICON_NAME), while taskbars and pagers that follow the
// ICCCM read WM_ICON_NAME; and it takes no notice when another X client destroys one of its
// windows (XDestroyWindow, as xdotool windowclose does), so that a program runs on with no
// window, for ever.
//
// Versions: the X11 plugins of Qt 6.4.2 (Debian 12) and 6.8.2 (Debian 13) do neither. No
// upstream report of either is known to us. It can go once Qt's X11 plugin writes WM_ICON_NAME
// and reports a window destroyed from outside. Built with X11 (USE_X11); runs only on Qt's
// X11 platform ("xcb").

#include "X11Window.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

// Last: Xlib's macros (None, Bool, Status, ...) would clash with names in Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

namespace {

// Looks among Qt's X events for the window's DestroyNotify. A window that Qt destroys itself is
// no longer the QWindow's by then (it has another native window, or none), so only a
// destruction from outside counts. A child of the QWindow.
class DestroyNotifyFilter : public QObject, public QAbstractNativeEventFilter {
public:
    DestroyNotifyFilter(QWindow* window, xcb_window_t id, std::function<void()> gone)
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

void SetX11IconName(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || window->windowIconText().isEmpty())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    Display* display = x11->display();
    // In the locale's encoding, as Qt writes WM_NAME.
    QByteArray text = window->windowIconText().toLocal8Bit();
    char* list[] = {text.data()};
    XTextProperty property{};
    if (XmbTextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) < Success)
        return;
    XSetWMIconName(display, static_cast<Window>(window->winId()), &property);
    XFree(property.value);
    XFlush(display);
}

void OnDestroyedFromOutside(QWidget* window, std::function<void()> gone)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->windowHandle())
        return;
    new DestroyNotifyFilter(window->windowHandle(), static_cast<xcb_window_t>(window->winId()), std::move(gone));
}
