#pragma once
// What a top-level window tells an X11 window manager beyond what Qt tells it. UI thread only;
// nothing is done on other platforms (Wayland, offscreen) or in a build without X11.

class QWidget;

// Writes the window's icon text (QWidget::windowIconText) as its ICCCM icon name too
// (WM_ICON_NAME), which taskbars and pagers show; Qt writes only the EWMH one
// (_NET_WM_ICON_NAME). Creates the native window, still unmapped, if it has none yet.
void SetX11IconName(QWidget* window);
