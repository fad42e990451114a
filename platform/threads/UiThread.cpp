#include "UiThread.h"

#include "Tuning.h"
#include "Waker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Queue {
    std::mutex lock;
    std::atomic<std::thread::id> uiThread{};
    bool open = false;
    UiChange* head = nullptr;
    UiChange* tail = nullptr;
    std::size_t length = 0;
    bool wakePosted = false;
    std::vector<WorkerControl*> workers;
    std::chrono::nanoseconds pace{0};  // the least time between two changes of a worker
    bool wakerOpen = false;
};

Queue& Q()
{
    static Queue queue;
    return queue;
}

thread_local WorkerControl* currentWorker = nullptr;

// The functions below expect the lock to be held.

void Push(Queue& q, UiChange& change)
{
    change.state = UiChange::State::Queued;
    change.next = nullptr;
    (q.tail ? q.tail->next : q.head) = &change;
    q.tail = &change;
    ++q.length;
    if (!q.wakePosted) {
        q.wakePosted = true;
        Waker::Wake();
    }
}

UiChange* PopFront(Queue& q)
{
    UiChange* change = q.head;
    if (change) {
        q.head = change->next;
        if (!q.head)
            q.tail = nullptr;
        --q.length;
    }
    return change;
}

// Gives a change that its thread waits for back to that thread. The thread may destroy the
// change as soon as it sees `settled`, so nothing touches the change after that store, except
// to wake a thread that sleeps on `done`: that one cannot return before the lock is released.
void Settle(UiChange& change, UiChange::State state)
{
    change.state = state;
    const bool sleeping = change.sleeping;
    change.settled.store(true, std::memory_order_release);
    if (sleeping)
        change.done.notify_one();
}

void Refuse(UiChange& change)
{
    if (change.waits)
        Settle(change, UiChange::State::Refused);
    else
        change.state = UiChange::State::Refused;
}

// Takes out and refuses every queued item that matches.
template <class Match>
void RefuseWhere(Queue& q, Match match)
{
    UiChange** link = &q.head;
    q.tail = nullptr;
    while (UiChange* change = *link) {
        if (match(*change)) {
            *link = change->next;
            --q.length;
            Refuse(*change);
        } else {
            q.tail = change;
            link = &change->next;
        }
    }
}

// A worker told to terminate is neither held nor paced from then on: either could only keep
// it from ending. (A hold it was already under when told stays until Resume or disposal.)
bool MayBeDelayed(const WorkerControl& w)
{
    return !w.terminated.load(std::memory_order_relaxed);
}

// The safe point: wait while the calling worker is held; unwind it once it may no longer
// touch the window. Returns whether it waited.
bool WaitWhileHeld(Queue& q, std::unique_lock<std::mutex>& guard)
{
    bool waited = false;
    if (WorkerControl* w = currentWorker) {
        while (w->holds > 0 && !w->abandoned && q.open) {
            w->parked = waited = true;
            w->wake.wait(guard);
        }
        w->parked = false;
        if (w->abandoned)
            throw ThreadAbandoned{};
    }
    if (!q.open)
        throw ThreadAbandoned{};
    return waited;
}

// The safe point before a change: as WaitWhileHeld, then, for tests, at the gate, and, when a
// pace is set, until the change is due. Each wait is on the worker's own wake, so that a hold,
// abandonment, Close, Terminate or a new pace cut it short; then the whole safe point is gone
// through again. A worker that has waited for a hold or at the gate starts its schedule again
// from the moment it goes on (or from when its change was due, if that is later).
void WaitForTurn(Queue& q, std::unique_lock<std::mutex>& guard)
{
    using std::chrono::steady_clock;
    WorkerControl* w = currentWorker;
    bool paused = false;
    while (true) {
        paused |= WaitWhileHeld(q, guard);
        if (!w)
            return;
        if (w->gate >= 0 && w->handedOver >= w->gate) {
            w->atGate = paused = true;
            w->wake.wait(guard);
            w->atGate = false;
            continue;
        }
        if (q.pace.count() == 0 || !MayBeDelayed(*w))
            break;
        const steady_clock::time_point now = steady_clock::now();
        steady_clock::time_point due = w->scheduleStart + w->scheduled * q.pace;
        if (!w->scheduleStarted || paused) {
            due = w->scheduleStarted ? std::max(now, due) : now;
            w->scheduleStarted = true;
            w->scheduleStart = due;
            w->scheduled = 0;
            paused = false;
        }
        if (now >= due) {
            w->lastDue = due;
            break;
        }
        w->wake.wait_until(guard, due);
    }
    ++w->scheduled;
}

// Carries out what is queued, on the UI thread. Only the items queued when it starts: between
// two changes of one worker the UI thread goes back to its own events.
void Drain()
{
    Queue& q = Q();
    std::unique_lock guard(q.lock);
    for (std::size_t budget = q.length; budget > 0; --budget) {
        UiChange* change = PopFront(q);
        if (!change)
            break;
        if (change->waits) {
            guard.unlock();
            std::exception_ptr error;
            try {
                change->run(change->context);
            } catch (...) {
                error = std::current_exception();
            }
            guard.lock();
            change->error = error;
            Settle(*change, UiChange::State::Done);
        } else {
            change->state = UiChange::State::Done;
            guard.unlock();
            change->run(change->context);  // a notice may destroy its own owner
            guard.lock();
        }
    }
    if (q.head)
        Waker::Wake();
    else
        q.wakePosted = false;
}

}  // namespace

namespace UiThread {

void Open()
{
    Queue& q = Q();
    std::lock_guard guard(q.lock);
    q.uiThread = std::this_thread::get_id();
    q.open = true;
    if (!q.wakerOpen) {
        Waker::Open(&Drain);
        q.wakerOpen = true;
    }
}

void Close()
{
    Queue& q = Q();
    std::lock_guard guard(q.lock);
    q.open = false;
    RefuseWhere(q, [](const UiChange&) { return true; });
    for (WorkerControl* w : q.workers)
        w->wake.notify_all();
}

void SetPace(std::chrono::nanoseconds interval)
{
    Queue& q = Q();
    std::lock_guard guard(q.lock);
    q.pace = std::max(interval, std::chrono::nanoseconds(0));
    for (WorkerControl* w : q.workers) {
        w->scheduleStarted = false;  // a new pace, a new schedule
        w->wake.notify_all();
    }
}

std::chrono::nanoseconds Pace()
{
    Queue& q = Q();
    std::lock_guard guard(q.lock);
    return q.pace;
}

bool IsCurrent()
{
    return Q().uiThread.load() == std::this_thread::get_id();
}

void HandOver(UiChange& change)
{
    Queue& q = Q();
    std::unique_lock guard(q.lock);
    WaitForTurn(q, guard);
    if (currentWorker)
        ++currentWorker->handedOver;
    change.waits = true;
    change.sleeping = false;
    change.settled.store(false, std::memory_order_relaxed);
    change.worker = currentWorker;
    change.error = nullptr;
    Push(q, change);
    guard.unlock();

    // The UI thread usually carries a change out within tens of microseconds. Watching for
    // that for a moment, rather than going to sleep at once, spares this thread being woken,
    // and the UI thread too, since the next change then reaches it before it has gone back
    // to sleep. A change that takes longer is waited for asleep.
    //
    // While the UI thread keeps up, a worker that watches never sleeps in a whole run, so
    // between two looks it gives its processor to any other thread that is waiting for it.
    // The scheduler does queue threads there: the UI thread itself, or the thread of Qt's
    // that carries a screen reader's questions and answers. Watching without yielding, the
    // worker would keep them waiting for the rest of its time slice, milliseconds, and the
    // window would answer a screen reader that late.
    // The watch (Tuning::Watch, 50 us) outlasts a change, a few microseconds of work for the
    // UI thread; painting a frame or handling a person's input takes it longer, and the thread
    // sleeps then.
    const auto giveUp = std::chrono::steady_clock::now() + Tuning::Watch.load(std::memory_order_relaxed);
    while (!change.settled.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    if (!change.settled.load(std::memory_order_acquire)) {
        guard.lock();
        change.sleeping = true;
        change.done.wait(guard, [&] { return change.settled.load(std::memory_order_relaxed); });
        guard.unlock();
    }

    if (change.state == UiChange::State::Refused)
        throw ThreadAbandoned{};
    if (change.error)
        std::rethrow_exception(change.error);
}

void Post(UiChange& notice, WorkerControl* about)
{
    Queue& q = Q();
    std::lock_guard guard(q.lock);
    if (!q.open || (about && about->abandoned))
        return;
    notice.waits = false;
    notice.worker = about;
    Push(q, notice);
}

void Attach(WorkerControl& control)
{
    Queue& q = Q();
    std::lock_guard guard(q.lock);
    q.workers.push_back(&control);
}

void Detach(WorkerControl& control)
{
    Queue& q = Q();
    std::lock_guard guard(q.lock);
    q.workers.erase(std::remove(q.workers.begin(), q.workers.end(), &control), q.workers.end());
}

void Enter(WorkerControl& control)
{
    currentWorker = &control;
}

void SafePoint()
{
    Queue& q = Q();
    std::unique_lock guard(q.lock);
    WaitWhileHeld(q, guard);
}

void Hold(WorkerControl& control)
{
    std::lock_guard guard(Q().lock);
    if (!MayBeDelayed(control))
        return;
    ++control.holds;
    control.wake.notify_all();  // a worker waiting for its turn stops there at once
}

void Release(WorkerControl& control)
{
    std::lock_guard guard(Q().lock);
    if (control.holds > 0 && --control.holds == 0)
        control.wake.notify_all();
}

void Terminate(WorkerControl& control)
{
    std::lock_guard guard(Q().lock);
    control.terminated = true;
    control.wake.notify_all();  // a worker waiting for its turn goes on at once
}

bool IsHeld(const WorkerControl& control)
{
    std::lock_guard guard(Q().lock);
    return control.holds > 0;
}

std::chrono::steady_clock::time_point LastDue(const WorkerControl& control)
{
    std::lock_guard guard(Q().lock);
    return control.lastDue;
}

bool IsParked(const WorkerControl& control)
{
    std::lock_guard guard(Q().lock);
    return control.parked;
}

void SetGate(WorkerControl& control, long change)
{
    std::lock_guard guard(Q().lock);
    control.gate = change;
    control.wake.notify_all();
}

bool IsAtGate(const WorkerControl& control)
{
    std::lock_guard guard(Q().lock);
    return control.atGate;
}

void Abandon(WorkerControl& control)
{
    Queue& q = Q();
    std::lock_guard guard(q.lock);
    control.abandoned = true;
    control.terminated = true;
    RefuseWhere(q, [&](const UiChange& change) { return change.worker == &control; });
    control.wake.notify_all();
}

}  // namespace UiThread
