#pragma once
// TThread: a worker thread; derive from it and override Execute, which runs once on the
// worker's own thread and reaches the window only through controls. Create it with new, and
// Resume, Suspend, Terminate and delete it, on the UI thread. Its owner deletes it; with
// FreeOnTerminate it is its own, deleted once Execute has ended (docs/how-it-works.md).

#include "UiThread.h"
#include "WorkerControl.h"
#include "base/Component.h"
#include "base/Events.h"
#include "base/Exception.h"
#include "base/Property.h"

#include <new>
#include <optional>
#include <thread>

class TThread : public TObject {
private:
    bool GetFreeOnTerminate() const { return freeOnTerminate_; }
    void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
    bool GetSuspended() const { return control_.IsHeld(); }
    bool GetTerminated() const { return control_.IsTerminated(); }
    const Exception* GetFatalException() const { return fatal_ ? &*fatal_ : nullptr; }

public:
    // Held: the thread exists but does not start Execute until the first Resume. Not held: it
    // starts once the UI thread is back in its message loop, after the constructors have run.
    explicit TThread(bool CreateSuspended);
    ~TThread() override;
    // new and delete: delete ends the thread first, then destroys the object (see above). The
    // plain operator delete only frees the memory of an object whose constructor failed.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    void operator delete(TThread* thread, std::destroying_delete_t);
    static void operator delete(void* memory) { ::operator delete(memory); }

    // Resume undoes one hold: the held creation or one Suspend. Suspend holds the thread at
    // its next safe point. Terminate sets Terminated (what it changes for a hold and the pace:
    // WorkerControl.cpp).
    void Resume();
    void Suspend();
    void Terminate();

    TProperty<TThread, bool, &TThread::GetFreeOnTerminate, &TThread::SetFreeOnTerminate>
        FreeOnTerminate{this};
    TReadOnlyProperty<TThread, bool, &TThread::GetSuspended> Suspended{this};
    // Set by Terminate; Execute reads it before each step of its work.
    TReadOnlyProperty<TThread, bool, &TThread::GetTerminated> Terminated{this};
    TReadOnlyProperty<TThread, const Exception*, &TThread::GetFatalException> FatalException{this};
    TNotifyEvent OnTerminate;

    // The name every worker thread carries in the system, as debuggers and top show it, where
    // the system and the build name threads (ThreadName.h).
    static constexpr const char* ThreadName = "TThread";

    // Exit processing, on the UI thread, after the message loop has ended: closes the UI
    // thread to changes, waits for every worker to end (none can wait for the UI thread any
    // more), and deletes those that own themselves.
    static void EndAll();

protected:
    virtual void Execute() = 0;
    // The termination notification: runs OnTerminate, on the UI thread, after Execute.
    virtual void DoTerminate();

private:
    friend struct ThreadProbe;  // what only the tests and the benchmark look at (tests/ThreadProbe.h)

    // The worker threads that are running, held or not: started and not yet joined. UI thread
    // only.
    static int RunningCount();

    void Main();
    void ReportActivity();  // tells WorkerActivity whether it now runs or is held
    void Finished();
    void End();

    bool freeOnTerminate_ = false;
    std::optional<Exception> fatal_;  // written by the worker before it posts finished_
    WorkerControl control_;
    UiNotice start_;     // releases a thread created running
    UiNotice finished_;  // tells the UI thread that Execute has ended
    std::thread thread_;
};
