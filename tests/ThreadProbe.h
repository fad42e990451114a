#pragma once
// What only the tests and the benchmark look at of the layer's worker threads, through
// TThread's door for them (it is TThread's friend): whether a worker waits at its safe point
// because it is held, the tests' gate, when under the pace its latest change was due, and how
// many workers are running (WorkerControl.h says what each means).

#include "Thread.h"

#include <chrono>

struct ThreadProbe {
    static bool Parked(const TThread* thread) { return thread->control_.IsParked(); }
    static void SetGate(TThread* thread, long change) { thread->control_.SetGate(change); }
    static bool AtGate(const TThread* thread) { return thread->control_.IsAtGate(); }
    static std::chrono::steady_clock::time_point LastDue(const TThread* thread) { return thread->control_.LastDue(); }
    // The worker threads that are running, held or not: started and not yet joined. UI thread
    // only. How tests and the benchmark see that none is left behind.
    static int RunningCount() { return TThread::RunningCount(); }
};
