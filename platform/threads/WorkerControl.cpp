#include "WorkerControl.h"

#include "base/Trace.h"

#include <algorithm>

namespace {

// The pace of every worker, under the queue's lock: the least time between two changes of a
// worker, and how often it has been changed.
struct Pacing {
    std::chrono::nanoseconds interval{0};
    long changes = 0;
};

Pacing& ThePace()
{
    static Pacing pace;
    return pace;
}

}  // namespace

WorkerControl::WorkerControl()
{
    waitForTurn = &WorkerControl::WaitForTurn;
    UiThread::Attach(*this);
}

WorkerControl::~WorkerControl()
{
    UiThread::Detach(*this);
}

void WorkerControl::Enter()
{
    UiThread::Enter(*this);
}

// What was done to the worker, a moment on the calling thread's track, under the lock, so that
// it falls where it took effect among the worker's own records: the worker by its thread's id
// (none before it has started), and its holds since.
void WorkerControl::Traced(const char* what) const
{
    if (!Trace::On())
        return;
    const std::int64_t worker = systemThread.load(std::memory_order_relaxed);
    if (worker)
        Trace::Instant(what, "thread", {{"worker", worker}, {"holds", holds_}});
    else
        Trace::Instant(what, "thread", {{"holds", holds_}});
}

void WorkerControl::SafePoint()
{
    std::unique_lock guard(UiThread::Lock());
    WaitWhileHeld(guard);
}

// A worker told to terminate is neither held nor paced from then on: either could only keep
// it from ending. (A hold it was already under when told stays until Resume or disposal.)
bool WorkerControl::ToldToEnd() const
{
    return terminated_.load(std::memory_order_relaxed);
}

// The safe point: wait while the worker is held; unwind it once it may no longer touch the
// window. Returns whether it waited.
bool WorkerControl::WaitWhileHeld(std::unique_lock<std::mutex>& guard)
{
    // Traced, the wait is a slice on the worker, "held", however it ends.
    struct HeldSlice {
        bool on = false;
        ~HeldSlice()
        {
            if (on)
                Trace::End("held", "hold");
        }
    } slice;
    bool waited = false;
    while (holds_ > 0 && !abandoned_ && UiThread::Locked::IsOpen()) {
        if (!slice.on && Trace::On()) {
            slice.on = true;
            Trace::Begin("held", "hold");
        }
        parked_ = waited = true;
        wake.wait(guard);
    }
    parked_ = false;
    if (abandoned_ || !UiThread::Locked::IsOpen())
        throw ThreadAbandoned{};
    return waited;
}

void WorkerControl::WaitForTurn(UiThread::Sender& self, std::unique_lock<std::mutex>& guard)
{
    static_cast<WorkerControl&>(self).WaitForTurn(guard);
}

// The safe point before a change: as WaitWhileHeld, then, for tests, at the gate, and, when a
// pace is set, until the change is due. Each wait is on the worker's own wake, so that a hold,
// abandonment, Close, Terminate or a new pace cut it short; then the whole safe point is gone
// through again. A worker that has waited for a hold or at the gate starts its schedule again
// from the moment it goes on (or from when its change was due, if that is later).
void WorkerControl::WaitForTurn(std::unique_lock<std::mutex>& guard)
{
    using std::chrono::steady_clock;
    bool paused = false;
    std::int64_t turnFrom = -1;  // traced: when the wait for this turn began, after any hold
    while (true) {
        if (WaitWhileHeld(guard)) {
            paused = true;
            turnFrom = -1;
        }
        if (gate_ >= 0 && handedOver_ >= gate_) {
            atGate_ = paused = true;
            wake.wait(guard);
            atGate_ = false;
            continue;
        }
        const Pacing& pace = ThePace();
        if (paceSeen_ != pace.changes) {  // a new pace, a new schedule
            paceSeen_ = pace.changes;
            scheduleStarted_ = false;
        }
        if (pace.interval.count() == 0 || ToldToEnd())
            break;
        const steady_clock::time_point now = steady_clock::now();
        if (turnFrom < 0)
            turnFrom = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
        steady_clock::time_point due = scheduleStart_ + scheduled_ * pace.interval;
        if (!scheduleStarted_ || paused) {
            due = scheduleStarted_ ? std::max(now, due) : now;
            scheduleStarted_ = true;
            scheduleStart_ = due;
            scheduled_ = 0;
            paused = false;
        }
        if (now >= due) {
            lastDue_ = due;
            if (Trace::On()) {  // the wait for the turn: when it was due, and its place in the schedule
                const auto ns = [](auto d) { return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count(); };
                Trace::Complete("pace", "pace", turnFrom, Trace::Now(),
                                {Trace::Arg::Time("due", ns(due.time_since_epoch())),
                                 Trace::Arg::Time("interval", ns(pace.interval)), {"k", scheduled_}});
            }
            break;
        }
        wake.wait_until(guard, due);
    }
    ++scheduled_;
    ++handedOver_;
}

void WorkerControl::Hold()
{
    std::lock_guard guard(UiThread::Lock());
    if (!ToldToEnd()) {
        ++holds_;
        wake.notify_all();  // a worker waiting for its turn stops there at once
    }
    Traced("Suspend");
}

void WorkerControl::Release()
{
    std::lock_guard guard(UiThread::Lock());
    if (holds_ > 0 && --holds_ == 0)
        wake.notify_all();
    Traced("Resume");
}

void WorkerControl::Terminate()
{
    std::lock_guard guard(UiThread::Lock());
    terminated_ = true;
    wake.notify_all();  // a worker waiting for its turn goes on at once
    Traced("Terminate");
}

void WorkerControl::Abandon()
{
    std::lock_guard guard(UiThread::Lock());
    abandoned_ = true;
    terminated_ = true;
    UiThread::Locked::Refuse(*this);
    wake.notify_all();
}

bool WorkerControl::IsHeld() const
{
    std::lock_guard guard(UiThread::Lock());
    return holds_ > 0;
}

void WorkerControl::Post(UiNotice& notice)
{
    std::lock_guard guard(UiThread::Lock());
    if (!abandoned_)
        UiThread::Locked::Post(notice, this);
}

void WorkerControl::SetPace(std::chrono::nanoseconds interval)
{
    std::lock_guard guard(UiThread::Lock());
    Pacing& pace = ThePace();
    pace.interval = std::max(interval, std::chrono::nanoseconds(0));
    ++pace.changes;
    UiThread::Locked::WakeAll();
}

std::chrono::nanoseconds WorkerControl::Pace()
{
    std::lock_guard guard(UiThread::Lock());
    return ThePace().interval;
}

bool WorkerControl::IsParked() const
{
    std::lock_guard guard(UiThread::Lock());
    return parked_;
}

void WorkerControl::SetGate(long change)
{
    std::lock_guard guard(UiThread::Lock());
    gate_ = change;
    wake.notify_all();
}

bool WorkerControl::IsAtGate() const
{
    std::lock_guard guard(UiThread::Lock());
    return atGate_;
}

std::chrono::steady_clock::time_point WorkerControl::LastDue() const
{
    std::lock_guard guard(UiThread::Lock());
    return lastDue_;
}
