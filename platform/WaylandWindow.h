#pragma once
// Hiding a top-level window, which on Wayland waits for the window's last frame.
//
// Qt 6.4's Wayland plugin asks the compositor to say when each frame it draws has been shown
// (a frame callback), and a thread of the plugin's own destroys that callback when the answer
// comes; hiding the window destroys the callback of a frame still in flight on the UI thread,
// and nothing keeps the two apart. When they cross, the callback is destroyed twice and
// libwayland aborts the program. A window that repaints as a run goes nearly always has a
// frame in flight, so a close mid-run could crash on its way out.
//
// UI thread only. Elsewhere than on Wayland it only hides the window.

class QWidget;

// Hides a top-level window. On Wayland, a visible window stops painting first, and is hidden
// once the compositor has shown its last frame and the plugin's thread is done with it, or
// after two seconds without an answer; only Qt's own events are handled while it waits (no
// input), and the window is not painted.
void HideWindow(QWidget* window);
