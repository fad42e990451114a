// The fault: Qt's Wayland plugin asks the compositor to say when each frame has been shown (a
// frame callback), and its own event thread destroys that callback when the answer comes;
// hiding the window (QWaylandWindow::reset) destroys the callback of a frame still in flight
// on the UI thread, and nothing keeps the two apart. When they cross, the callback is
// destroyed twice and libwayland aborts the program. A window that repaints as a run goes
// nearly always has a frame in flight, so a close mid-run could crash on its way out.
//
// The workaround: before the main loop ends, the window stops painting and its last frame is
// waited for, in the main loop itself (a wait of its own after the loop could leave the
// plugin's readers out of step, and the plugin then hangs as it shuts down).
//
// Versions: Qt 6.4.2 (Debian 12) has the fault. 6.8.2 (Debian 13) does not: reset destroys the
// callback under the window's frame lock, and the event thread's handler, under the same
// lock, leaves alone a callback that reset has taken. The releases between were not read, so
// the wait runs on every Qt before 6.8.2. No upstream report of it is known to us.
//
// It can go once the oldest Qt the program supports is 6.8.2. Built where Wayland is
// (USE_WAYLAND_LAST_FRAME); runs only on Qt's Wayland platform, with a Qt before 6.8.2.

#include "WaylandLastFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QWidget>
#include <QVersionNumber>
#include <QWindow>

namespace {

// The longest wait: a compositor shows a frame within one refresh, or some hundreds of
// milliseconds later on a very busy machine, and one that has stopped showing the window
// (minimised, say) may never answer; the program goes on then anyway.
constexpr int AnswerMilliseconds = 2000;

// Qt's Wayland plugin delivers a window's update request only once no frame of it is in
// flight, after its own thread is done with the last frame's callback; the wait swallows such
// requests (the window is not to paint again) and then calls on, once. It is a child of the
// window's QWindow, and goes with it.
//
// The first request may come too early: the plugin's thread queues the delivery for the UI
// thread when a frame has been shown, and a frame painted on the UI thread before that
// delivery runs is in flight when it comes. No frame is painted once the wait has begun, so
// the second request, asked for when the first comes, is delivered only once no frame is in
// flight.
class LastFrameWait : public QObject {
public:
    LastFrameWait(QWindow* window, std::function<void()> then) : QObject(window), window_(window), then_(std::move(then))
    {
        window_->installEventFilter(this);
        QTimer::singleShot(AnswerMilliseconds, this, [this] { Done(); });
        window_->requestUpdate();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        // The plugin's thread passes the update on while it still holds the window's frame
        // lock, for a moment. Asking for an update once more takes that lock on this thread,
        // so when the request returns, the thread is done with the window.
        window_->requestUpdate();
        if (++requests_ == 2)
            Done();
        return true;
    }

private:
    void Done()
    {
        if (!then_)
            return;
        window_->removeEventFilter(this);
        const std::function<void()> then = std::move(then_);
        then_ = nullptr;
        then();
    }

    QWindow* const window_;
    std::function<void()> then_;
    int requests_ = 0;  // the update requests delivered since the wait began
};

}  // namespace

bool LastFrameWaitRuns()
{
    // The Qt the program runs on, whose Wayland plugin is of the same release: the first
    // release seen without the fault is 6.8.2 (see the header).
    return QLibraryInfo::version() < QVersionNumber(6, 8, 2);
}

void AfterLastFrame(QWidget* window, std::function<void()> then)
{
    QWindow* handle = window->windowHandle();
    if (!LastFrameWaitRuns() || QGuiApplication::platformName() != QLatin1String("wayland") || !handle ||
        !handle->isVisible()) {
        then();
        return;
    }
    // No paint, and so no new frame, from here on: the wait is for the frame in flight.
    window->setUpdatesEnabled(false);
    new LastFrameWait(handle, std::move(then));
}
