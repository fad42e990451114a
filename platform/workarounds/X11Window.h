#pragma once
// Works around two things Qt's X11 plugin leaves out: what a top-level window tells an X11
// window manager beyond what Qt tells it, and what it hears from the X server that Qt takes no
// notice of. The versions and when this can go: X11Window.cpp. UI thread only; nothing is done
// on other platforms (Wayland, offscreen) or in a build without X11.

#include <functional>

class QWidget;

// Writes the window's icon text (QWidget::windowIconText) as its ICCCM icon name too
// (WM_ICON_NAME), which taskbars and pagers show. Creates the native window, still unmapped,
// if it has none yet.
void SetX11IconName(QWidget* window);

// On X11, calls gone() from the event loop once another program has destroyed the window's
// native window: the window is then gone from the screen for good. The filter that notices it
// goes with the window.
void OnDestroyedFromOutside(QWidget* window, std::function<void()> gone);
