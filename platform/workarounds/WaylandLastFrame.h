#pragma once
// Works around a fault of Qt's Wayland plugin before 6.8.2, which can abort the program when a
// window is hidden with a frame in flight: the main window's last frame is waited for first.
// The fault, the versions and when this can go: WaylandLastFrame.cpp. UI thread only.

#include <functional>

class QWidget;

// Calls then() at once, except for a visible window on Wayland with a Qt before 6.8.2: then the
// window stops painting for good, and then() is called from the event loop once the
// compositor has shown the window's last frame and the plugin's thread is done with it, or
// after two seconds without an answer.
void AfterLastFrame(QWidget* window, std::function<void()> then);

// Whether AfterLastFrame waits on Wayland in this build with the Qt it runs on.
bool LastFrameWaitRuns();
