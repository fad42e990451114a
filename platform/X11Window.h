#pragma once
// What an X11 window manager is told about a top-level window before the window is first
// mapped, so that it opens once, framed, at its final size and under its taskbar name,
// instead of being framed first and fitted after.
//
// UI thread only. On other platforms (Wayland, offscreen) nothing is done.

#include <QMargins>

#include <functional>
#include <optional>

class QWidget;

// For a top-level widget that has never been shown: on X11, creates its window, still
// unmapped; writes its icon text (QWidget::windowIconText) as the ICCCM icon name too
// (WM_ICON_NAME; Qt writes only the EWMH one, _NET_WM_ICON_NAME); and asks the window manager
// how wide a frame it will give the window (_NET_REQUEST_FRAME_EXTENTS), waiting up to a
// second for the answer. Returns that frame in the widget's logical pixels; nothing on other
// platforms, without a window manager that answers such requests, or if no answer came.
std::optional<QMargins> PrepareFirstMap(QWidget* window);

// On X11, calls gone() from the event loop once another program has destroyed the window's
// native window (XDestroyWindow, as xdotool windowclose does), which Qt takes no notice of:
// the window is then gone from the screen for good. The watch goes with the window. Nothing
// on other platforms.
void OnDestroyedFromOutside(QWidget* window, std::function<void()> gone);
