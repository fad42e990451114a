#include "InputProbe.h"

#include <QCoreApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QWidget>

#include <random>

namespace {

// A key no control acts on; the probe takes it before the window sees it.
constexpr Qt::Key ProbeKey = Qt::Key_F35;

}  // namespace

InputProbe::InputProbe(QWidget* window) : window_(window)
{
    // A key event names its keyboard; on a platform that has none, Qt makes one the first
    // time it is asked, which must happen here on the UI thread rather than in the poster.
    QInputDevice::primaryKeyboard();
    window_->installEventFilter(this);
}

InputProbe::~InputProbe()
{
    if (poster_.joinable())
        Stop();
}

void InputProbe::Start()
{
    delays_.clear();
    stop_ = false;
    waiting_ = false;
    poster_ = std::thread([this] { Post(); });
}

std::vector<double> InputProbe::Stop()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
        handled_.notify_all();
    }
    poster_.join();
    QCoreApplication::removePostedEvents(window_, QEvent::KeyPress);
    return delays_;
}

// The poster: a pause of 0.5 to 3 ms, an event, and a wait until it has been handled.
void InputProbe::Post()
{
    std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<int> pauseMicroseconds(500, 3000);
    std::unique_lock guard(lock_);
    while (!stop_) {
        handled_.wait_for(guard, std::chrono::microseconds(pauseMicroseconds(random)), [this] { return stop_; });
        if (stop_)
            break;
        waiting_ = true;
        postedAt_ = Clock::now();
        QCoreApplication::postEvent(window_, new QKeyEvent(QEvent::KeyPress, ProbeKey, Qt::NoModifier));
        // Until it is handled, however long that takes: that time is the figure. Stop ends
        // the wait if the event never comes.
        handled_.wait(guard, [this] { return !waiting_ || stop_; });
    }
}

bool InputProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != ProbeKey)
        return false;
    const Clock::time_point now = Clock::now();
    std::lock_guard guard(lock_);
    if (waiting_) {
        delays_.push_back(std::chrono::duration<double, std::milli>(now - postedAt_).count());
        waiting_ = false;
        handled_.notify_all();
    }
    return true;
}
