#include "WaylandWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The longest wait: a compositor shows a frame within one refresh, or some hundreds of
// milliseconds later on a very busy machine, and one that has stopped showing the window
// (minimised, say) may never answer; the program goes on then anyway.
constexpr int AnswerMilliseconds = 2000;

// Qt's Wayland plugin delivers a window's update request only once no frame of it is in
// flight, after its own thread is done with the last frame's callback. The watch swallows
// that request (the window is not to paint again) and then calls on, once; it is a child of
// the window's QWindow, and goes with it.
class LastFrameWatch : public QObject {
public:
    LastFrameWatch(QWindow* window, std::function<void()> then) : QObject(window), window_(window), then_(std::move(then))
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
};

}  // namespace

void AfterLastFrame(QWidget* window, std::function<void()> then)
{
    QWindow* handle = window->windowHandle();
    if (QGuiApplication::platformName() != QLatin1String("wayland") || !handle || !handle->isVisible()) {
        then();
        return;
    }
    // No paint, and so no new frame, from here on: the wait is for the frame in flight.
    window->setUpdatesEnabled(false);
    new LastFrameWatch(handle, std::move(then));
}
