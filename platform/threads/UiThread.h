#pragma once
// UiThread: the UI thread, and the hand-off by which other threads have it carry out their
// changes to the window (Perform). Each change is queued, carried out on the UI thread between
// two of its own events, one at a time and in order, while the thread that handed it over
// waits; a notice is queued the same way, and nobody waits for it. A thread may first have to
// wait for its change's turn: a worker at its safe point, while it is held or paced
// (WorkerControl.h). Nothing here waits for a worker; each function says which threads may
// call it (docs/how-it-works.md).

#include "base/Trace.h"

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

// Thrown through a thread whose change is refused. TThread catches it where the thread begins
// and ends the thread quietly. It does not derive from Exception, so a program's own catch
// blocks never take it; Execute must let it pass.
struct ThreadAbandoned {};

namespace UiThread {
struct Sender;
}

// What the queue holds: a change (UiChange) or a notice (UiNotice). Whoever hands one over owns
// it and keeps it alive until it has been carried out or refused; the fields after `context`
// are the queue's.
struct UiQueueItem {
    enum class State { Idle, Queued, Done, Refused };

    void (*run)(void*) = nullptr;
    void* context = nullptr;

    State state = State::Idle;
    const UiThread::Sender* sender = nullptr;  // the thread that handed it over, if it has one
    UiQueueItem* next = nullptr;

protected:
    explicit UiQueueItem(bool waits) : waits(waits) {}

public:
    const bool waits;  // a change, which its thread waits for; else a notice
};

// A change: the thread that hands it over waits until it has been carried out or refused.
struct UiChange : UiQueueItem {
    UiChange() : UiQueueItem(true) {}

    bool sleeping = false;             // its thread has stopped watching `settled` and sleeps on `done`
    std::atomic<bool> settled{false};  // carried out or refused; once set, its thread may go on
    std::exception_ptr error;          // what the change threw, passed back to its thread
    std::condition_variable done;
    // While the trace is on: what the change does, as Perform names it, and its arrow's id.
    const char* traceName = nullptr;
    std::uint64_t traceId = 0;
};

// A notice: nobody waits for it. It must not throw; it may destroy its own owner.
struct UiNotice : UiQueueItem {
    UiNotice() : UiQueueItem(false) {}
};

namespace UiThread {

// The calling thread becomes the UI thread, and changes from other threads are accepted.
void Open();
// UI thread, when the message loop has ended: every further change from another thread is
// refused, queued ones included, and every sender is woken, so that one waiting for its turn
// can end.
void Close();
bool IsCurrent();

// Other threads: wait for the change's turn if the thread is a sender, queue the change, wait
// until it has been carried out, watching for a moment before going to sleep (UiThread.cpp).
// Rethrows what the change threw; throws ThreadAbandoned if the change was refused.
void HandOver(UiChange& change);

// Any thread; a change made on the UI thread itself runs at once. `describe` names the change
// for the trace ("Add \"5\"", "Button1.Enabled = true"); it is called only while the trace is on.
template <class F, class D>
void Perform(F&& change, D&& describe)
{
    if (IsCurrent()) {
        change();
        return;
    }
    using Change = std::remove_reference_t<F>;
    UiChange queued;
    queued.run = [](void* f) { (*static_cast<Change*>(f))(); };
    queued.context = const_cast<void*>(static_cast<const void*>(std::addressof(change)));
    if (Trace::On()) [[unlikely]] {
        const std::string name = describe();
        queued.traceName = name.c_str();
        HandOver(queued);
        return;
    }
    HandOver(queued);
}
template <class F>
void Perform(F&& change)
{
    Perform(std::forward<F>(change), [] { return std::string("change"); });
}

// ---- Senders: threads that wait for their turn before each change (a worker's control,
// WorkerControl.h), keeping their own state under the queue's lock, so that their waits and
// the queue never cross.

struct Sender {
    // Called under the queue's lock just before each change the sender hands over is queued:
    // returns once it is the change's turn, or throws ThreadAbandoned to refuse the change.
    void (*waitForTurn)(Sender& self, std::unique_lock<std::mutex>& lock) = nullptr;
    // What the sender waits on under the lock; the queue notifies it when it closes.
    std::condition_variable wake;
    // The id the system gives the sender's thread, once it has entered while the trace is on.
    std::atomic<std::int64_t> systemThread{0};
};

// Any thread: a sender is woken by Close while attached; attach it before its thread hands
// anything over, and detach it before it is destroyed.
void Attach(Sender& sender);
void Detach(Sender& sender);
// The calling thread hands its changes over as sender from now on.
void Enter(Sender& sender);

// The queue's lock; the functions in Locked expect it held.
std::mutex& Lock();

namespace Locked {
// Whether changes from other threads are accepted (from Open until Close).
bool IsOpen();
// Queues a notice from sender (which may be none); dropped once the queue has closed.
void Post(UiNotice& notice, const Sender* sender);
// Takes out and refuses every queued item of the sender.
void Refuse(const Sender& sender);
// Wakes every attached sender.
void WakeAll();
}  // namespace Locked

}  // namespace UiThread
