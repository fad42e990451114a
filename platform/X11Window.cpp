#include "X11Window.h"

#include <QGuiApplication>
#include <QWidget>

// Last: Xlib's macros (None, Bool, Status, ...) would clash with names in Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
