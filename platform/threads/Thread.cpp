#include "Thread.h"

#include "ThreadName.h"
#include "WorkerActivity.h"
#include "base/CallHandler.h"
#include "base/Trace.h"

#include <algorithm>
#include <vector>

namespace {

// Every TThread that exists. UI thread only.
std::vector<TThread*>& LiveThreads()
{
    static std::vector<TThread*> threads;
    return threads;
}

}  // namespace

TThread::TThread(bool CreateSuspended)
{
    // Every thread begins held (WorkerControl); one created running is released once the UI
    // thread is back in its message loop.
    start_.run = [](void* t) { static_cast<TThread*>(t)->Resume(); };
    start_.context = this;
    finished_.run = [](void* t) { static_cast<TThread*>(t)->Finished(); };
    finished_.context = this;

    thread_ = std::thread(&TThread::Main, this);
    LiveThreads().push_back(this);
    if (!CreateSuspended)
        control_.Post(start_);
}

void TThread::operator delete(TThread* thread, std::destroying_delete_t)
{
    thread->End();
    thread->~TThread();
    ::operator delete(thread);
}

// Abandons the thread and waits for it to end; an abandoned thread waits for nothing.
void TThread::End()
{
    if (thread_.joinable() && Trace::On())  // disposed of before it has ended
        Trace::Instant("Abandon", "thread", {{"worker", control_.SystemThread()}});
    control_.Abandon();
    if (thread_.joinable())
        thread_.join();
}

TThread::~TThread()
{
    End();  // done already when the thread was deleted
    WorkerActivity::Gone(this, true);  // disposed of before its end, if it had not ended
    auto& live = LiveThreads();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void TThread::Resume()
{
    control_.Release();
    ReportActivity();
}

void TThread::Suspend()
{
    control_.Hold();
    ReportActivity();
}

void TThread::Terminate()
{
    control_.Terminate();
    WorkerActivity::Stopping(this);
}

void TThread::ReportActivity()
{
    if (Terminated)
        return;
    if (Suspended)
        WorkerActivity::Held(this);
    else
        WorkerActivity::Runs(this);
}

void TThread::DoTerminate()
{
    if (OnTerminate)
        OnTerminate(this);
}

// The worker's own thread.
void TThread::Main()
{
    NameThisThread(ThreadName);
    control_.Enter();
    try {
        control_.SafePoint();  // held until the first Resume
        const Trace::Slice slice("Execute", "worker");
        Execute();
    } catch (const ThreadAbandoned&) {
        return;  // disposed of, or the message loop has ended: whoever ends it deletes it
    } catch (const Exception& e) {
        fatal_.emplace(e);
    } catch (const std::exception& e) {
        fatal_.emplace(AnsiString(e.what()));
    } catch (...) {
        fatal_.emplace("The worker thread failed with an unknown error.");
    }
    control_.Post(finished_);
}

// The UI thread, once Execute has ended.
void TThread::Finished()
{
    thread_.join();  // it has nothing left to do but return
    const std::optional<Exception> failure = fatal_;
    TWeak<TThread> self(this);
    WorkerActivity::Gone(this, Terminated);
    CallHandler(OnTerminate.Name().empty() ? std::string_view("OnTerminate") : OnTerminate.Name(), [this] { DoTerminate(); });
    if (self && self->freeOnTerminate_)
        delete self.get();
    if (failure)
        ShowFailureLater(*failure);
}

int TThread::RunningCount()
{
    const auto& live = LiveThreads();
    return int(std::count_if(live.begin(), live.end(), [](const TThread* t) { return t->thread_.joinable(); }));
}

void TThread::EndAll()
{
    UiThread::Close();
    for (TThread* thread : LiveThreads())
        if (thread->thread_.joinable())
            thread->thread_.join();
    const std::vector<TThread*> live = LiveThreads();
    for (TThread* thread : live)
        if (thread->freeOnTerminate_)
            delete thread;
}
