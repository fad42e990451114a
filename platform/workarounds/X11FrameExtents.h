#pragma once
// Works around a feature Qt's X11 plugin lacks: asking the window manager, before a window's
// first map, how wide a frame it will give it, so that the window opens once at its final
// size. What, the versions and when this can go: X11FrameExtents.cpp. UI thread only.

#include <QMargins>

#include <optional>

class QWidget;

// For a top-level widget that has never been shown: creates its native window, still
// unmapped, and asks the window manager how wide a frame it will give the window, waiting up
// to a second for the answer. Returns that frame in the widget's logical pixels; nothing on
// other platforms, without a window manager that answers such requests, or if no answer came.
std::optional<QMargins> FrameBeforeFirstMap(QWidget* window);
