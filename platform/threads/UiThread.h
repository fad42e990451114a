#pragma once
// UiThread: the UI thread, and the changes other threads hand to it (Perform): each is queued,
// carried out on the UI thread between two of its own events, one at a time and in order,
// while the caller waits; Perform is also a worker's safe point. Nothing here waits for a
// worker; each function says which threads may call it (docs/how-it-works.md).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <type_traits>

// Thrown through a worker whose changes are refused. TThread catches it where the thread
// begins and ends the thread quietly. It does not derive from Exception, so a program's own
// catch blocks never take it; Execute must let it pass.
struct ThreadAbandoned {};

// What the UI thread's lock guards for one worker thread. Its TThread owns it.
struct WorkerControl {
    int holds = 0;           // Suspend count; the held creation counts as one
    bool abandoned = false;  // disposed of: refuse its changes, unwind it at its safe point
    bool parked = false;     // waiting at its safe point because it is held
    std::atomic<bool> terminated{false};  // told to end; written under the lock, read by TThread::Terminated
    // The pace's schedule: change `scheduled` after `scheduleStart` is due `scheduled` intervals
    // after it. `lastDue` is when the change handed over last was due.
    bool scheduleStarted = false;
    std::chrono::steady_clock::time_point scheduleStart{}, lastDue{};
    long scheduled = 0;
    long handedOver = 0;     // changes handed over so far
    long gate = -1;          // for tests: waits at its safe point from change number `gate` on (SetGate)
    bool atGate = false;     // waiting there
    std::condition_variable wake;
};

// A change, or a notice, queued for the UI thread. Whoever hands it over owns it and keeps it
// alive until it has been carried out or refused; the fields are the queue's.
struct UiChange {
    enum class State { Idle, Queued, Done, Refused };

    void (*run)(void*) = nullptr;
    void* context = nullptr;

    State state = State::Idle;
    bool waits = false;               // a change that its thread waits for; else a notice
    bool sleeping = false;            // its thread has stopped watching `settled` and sleeps on `done`
    std::atomic<bool> settled{false}; // carried out or refused; once set, its thread may go on
    WorkerControl* worker = nullptr;  // whose change it is, if a worker's
    std::exception_ptr error;         // what the change threw, passed back to its thread
    std::condition_variable done;
    UiChange* next = nullptr;
};

namespace UiThread {

// The calling thread becomes the UI thread, and changes from other threads are accepted.
void Open();
// UI thread, when the message loop has ended: every further change from another thread is
// refused, queued ones included, and every held worker is woken so that it can end.
void Close();
bool IsCurrent();
// Any thread. Each worker's changes keep a schedule, one due every interval from its first
// (docs/how-it-works.md); zero (the default) is no pace.
void SetPace(std::chrono::nanoseconds interval);
std::chrono::nanoseconds Pace();

// Other threads: wait at the safe point, queue the change, wait until it has been carried out.
// The wait watches for a moment before it sleeps, since the UI thread usually carries a
// change out within microseconds. Rethrows what the change threw; throws ThreadAbandoned if
// the change was refused.
void HandOver(UiChange& change);
// Any thread: queue a notice for the UI thread without waiting for it. Dropped if the loop
// has ended or the worker it concerns has been abandoned. A notice must not throw.
void Post(UiChange& notice, WorkerControl* about);

// Workers. Enter marks the calling thread as the worker that control belongs to; SafePoint
// waits there while it is held and throws ThreadAbandoned once it has been abandoned.
void Attach(WorkerControl& control);  // UI thread, when the worker is created
void Detach(WorkerControl& control);  // UI thread, when it is destroyed
void Enter(WorkerControl& control);
void SafePoint();

// Any thread. Release undoes one Hold; Hold does nothing to a worker told to terminate.
// Terminate marks the worker terminated and ends a wait for its turn. Abandon terminates it,
// refuses its queued change and notices, wakes it, and makes it unwind at its next safe point.
void Hold(WorkerControl& control);
void Release(WorkerControl& control);
void Terminate(WorkerControl& control);
bool IsHeld(const WorkerControl& control);
bool IsParked(const WorkerControl& control);
void Abandon(WorkerControl& control);
// For tests, any thread: when, under the pace, the worker's latest change was due.
std::chrono::steady_clock::time_point LastDue(const WorkerControl& control);

// For tests, any thread: the worker waits at its safe point before its change number `change`
// (its first change is 0) and before every later one, until the gate is moved on or removed
// (-1). That wait is not a hold, and it ends as a wait for a turn ends: a hold, abandonment or
// Close take effect at once. IsAtGate is true while the worker waits there.
void SetGate(WorkerControl& control, long change);
bool IsAtGate(const WorkerControl& control);

template <class F>
void Perform(F&& change)
{
    if (IsCurrent()) {
        change();
        return;
    }
    using Change = std::remove_reference_t<F>;
    UiChange queued;
    queued.run = [](void* f) { (*static_cast<Change*>(f))(); };
    queued.context = const_cast<void*>(static_cast<const void*>(std::addressof(change)));
    HandOver(queued);
}

}  // namespace UiThread
