#pragma once
// WorkerControl: one worker thread as the UI thread controls it: its holds, whether it has been
// told to end or abandoned, its place in the pace's schedule, and the tests' gate. All of them
// take effect at the worker's safe point, where it waits, holding nothing, before each change
// it hands over (UiThread.h) and before Execute. Its state is kept under the hand-off queue's
// lock. Its TThread owns it; each function says which threads may call it.

#include "UiThread.h"

#include <atomic>
#include <chrono>
#include <mutex>

class WorkerControl : private UiThread::Sender {
public:
    // Made on the UI thread, with the worker, held once (the held creation).
    WorkerControl();
    ~WorkerControl();
    WorkerControl(const WorkerControl&) = delete;
    WorkerControl& operator=(const WorkerControl&) = delete;

    // The worker's own thread, first: its changes wait at this safe point from now on.
    void Enter();
    // The worker's own thread, before Execute: waits while held; throws ThreadAbandoned once
    // the worker has been abandoned or the UI thread refuses changes.
    void SafePoint();

    // Any thread. Release undoes one Hold. Terminate marks the worker terminated, which a hold
    // and the pace respect (ToldToEnd, WorkerControl.cpp). Abandon terminates it, refuses its
    // queued change and notices, wakes it, and makes it unwind at its next safe point.
    void Hold();
    void Release();
    void Terminate();
    void Abandon();
    bool IsHeld() const;
    // Any thread, without the lock.
    bool IsTerminated() const { return terminated_.load(); }
    // Any thread: the id the system gives the worker's thread, once it has entered while the
    // trace is on; else 0.
    std::int64_t SystemThread() const { return systemThread.load(std::memory_order_relaxed); }

    // Any thread: queues a notice about the worker for the UI thread, without waiting for it.
    // Dropped if the loop has ended or the worker has been abandoned.
    void Post(UiNotice& notice);

    // Any thread. Each worker's changes keep a schedule, one due every interval from its first
    // (docs/how-it-works.md); zero (the default) is no pace.
    static void SetPace(std::chrono::nanoseconds interval);
    static std::chrono::nanoseconds Pace();

    // For tests (tests/ThreadProbe.h), any thread. Parked: the worker waits at its safe point
    // because it is held. The gate: the worker waits at its safe point before its change number
    // `change` (its first change is 0) and before every later one, until the gate is moved on
    // or removed (-1). That wait is not a hold, and it ends as a wait for a turn ends: a hold,
    // abandonment or Close take effect at once. AtGate is true while the worker waits there.
    // LastDue: when, under the pace, its latest change was due.
    bool IsParked() const;
    void SetGate(long change);
    bool IsAtGate() const;
    std::chrono::steady_clock::time_point LastDue() const;

private:
    static void WaitForTurn(UiThread::Sender& self, std::unique_lock<std::mutex>& guard);
    void WaitForTurn(std::unique_lock<std::mutex>& guard);
    bool WaitWhileHeld(std::unique_lock<std::mutex>& guard);
    bool ToldToEnd() const;
    void Traced(const char* what) const;

    int holds_ = 1;           // Suspend count; the held creation counts as one
    bool abandoned_ = false;  // disposed of: refuse its changes, unwind it at its safe point
    bool parked_ = false;     // waiting at its safe point because it is held
    std::atomic<bool> terminated_{false};  // told to end; written under the lock, read by TThread::Terminated
    // The pace's schedule: change `scheduled_` after `scheduleStart_` is due `scheduled_`
    // intervals after it. `lastDue_` is when the change handed over last was due. The schedule
    // starts again after a change of the pace, whose count `paceSeen_` is.
    bool scheduleStarted_ = false;
    std::chrono::steady_clock::time_point scheduleStart_{}, lastDue_{};
    long scheduled_ = 0;
    long paceSeen_ = 0;
    long handedOver_ = 0;     // changes handed over so far
    long gate_ = -1;          // for tests: waits at its safe point from change number `gate_` on
    bool atGate_ = false;     // waiting there
};
