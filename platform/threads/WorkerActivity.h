#pragma once
// What the application's workers are doing, as a whole: Running while one of them runs and
// has not been told to stop; else Paused while one is held; else Idle, Stopped if the last
// one was told to stop or disposed of while held, Finished if it ended on its own. A worker
// created held counts from its first Resume. TThread reports each worker's changes; whoever
// tells the person (RunNotices) watches the whole. UI thread only.

#include <functional>

namespace WorkerActivity {

enum class State { Idle, Running, Paused, Stopped, Finished };

// By TThread: the worker runs, is held, has been told to stop, or is gone (stopped: it had
// been told to stop, or was disposed of before its end).
void Runs(const void* worker);
void Held(const void* worker);
void Stopping(const void* worker);
void Gone(const void* worker, bool stopped);

State Now();

// Called after every change of Now(), until removed. Returns an id for RemoveWatcher.
int AddWatcher(std::function<void()> changed);
void RemoveWatcher(int id);

}  // namespace WorkerActivity
