#pragma once
// Ending the program on Wayland only once the main window's last frame has been shown.
//
// Qt 6.4's Wayland plugin asks the compositor to say when each frame it draws has been shown
// (a frame callback), and a thread of the plugin's own destroys that callback when the answer
// comes; hiding the window destroys the callback of a frame still in flight on the UI thread,
// and nothing keeps the two apart. When they cross, the callback is destroyed twice and
// libwayland aborts the program. A window that repaints as a run goes nearly always has a
// frame in flight, so a close mid-run could crash on its way out. So before the main loop
// ends, the window stops painting and its last frame is waited for, in the main loop itself
// (a wait of its own at exit, after the loop, could leave the plugin's readers out of step,
// and the plugin then hangs as it shuts down).
//
// UI thread only.

#include <functional>

class QWidget;

// Calls then() at once, except on Wayland for a visible window: then the window stops painting
// for good, and then() is called from the event loop once the compositor has shown the
// window's last frame and the plugin's thread is done with it, or after two seconds without
// an answer.
void AfterLastFrame(QWidget* window, std::function<void()> then);
