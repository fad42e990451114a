#include "WaylandWindow.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The longest wait: a compositor shows a frame within one refresh, or some hundreds of
// milliseconds later on a very busy machine, and one that has stopped showing the window
// (minimised, say) may never answer; the window is hidden then anyway.
constexpr int AnswerMilliseconds = 2000;

// Qt's Wayland plugin delivers a window's update request only once no frame of it is in
// flight, after its own thread is done with the last frame's callback. The request is
// swallowed here: the window is about to go.
class FrameShownWatch : public QObject {
public:
    explicit FrameShownWatch(QEventLoop& loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        loop_.quit();
        return true;
    }

private:
    QEventLoop& loop_;
};

}  // namespace

void HideWindow(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    if (QGuiApplication::platformName() == QLatin1String("wayland") && handle && handle->isVisible()) {
        // No paint, and so no new frame, from here on: the wait is for the frame in flight.
        window->setUpdatesEnabled(false);
        QEventLoop loop;
        FrameShownWatch watch(loop);
        handle->installEventFilter(&watch);
        QTimer::singleShot(AnswerMilliseconds, &loop, &QEventLoop::quit);
        handle->requestUpdate();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        handle->removeEventFilter(&watch);
        // The plugin's thread sends the update on while it still holds the window's frame
        // lock, for a moment. Asking for an update once more takes that lock on this thread,
        // so when the request returns, the thread is done with the window, which may then go.
        handle->requestUpdate();
        window->hide();
        window->setUpdatesEnabled(true);
        return;
    }
    window->hide();
}
