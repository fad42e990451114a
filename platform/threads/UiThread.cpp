#include "UiThread.h"

#include "Waker.h"
#include "base/TraceSystem.h"
#include "base/Tuning.h"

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
    UiQueueItem* head = nullptr;
    UiQueueItem* tail = nullptr;
    std::size_t length = 0;
    bool wakePosted = false;
    std::vector<UiThread::Sender*> senders;
    std::uint64_t traced = 0;  // changes traced so far: the next one's arrow is numbered one more
    bool wakerOpen = false;
};

Queue& TheQueue()
{
    static Queue queue;
    return queue;
}

thread_local UiThread::Sender* currentSender = nullptr;

// The functions below expect the lock to be held.

void Push(Queue& q, UiQueueItem& item)
{
    item.state = UiQueueItem::State::Queued;
    item.next = nullptr;
    (q.tail ? q.tail->next : q.head) = &item;
    q.tail = &item;
    ++q.length;
    if (!q.wakePosted) {
        q.wakePosted = true;
        Waker::Wake();
    }
}

UiQueueItem* PopFront(Queue& q)
{
    UiQueueItem* item = q.head;
    if (item) {
        q.head = item->next;
        if (!q.head)
            q.tail = nullptr;
        --q.length;
    }
    return item;
}

// Gives a change back to the thread that waits for it. The thread may destroy the change as
// soon as it sees `settled`, so nothing touches the change after that store, except to wake a
// thread that sleeps on `done`: that one cannot return before the lock is released.
void Settle(UiChange& change, UiQueueItem::State state)
{
    change.state = state;
    const bool sleeping = change.sleeping;
    change.settled.store(true, std::memory_order_release);
    if (sleeping)
        change.done.notify_one();
}

void Refuse(UiQueueItem& item)
{
    if (item.waits)
        Settle(static_cast<UiChange&>(item), UiQueueItem::State::Refused);
    else
        item.state = UiQueueItem::State::Refused;
}

// Takes out and refuses every queued item that matches.
template <class Match>
void RefuseWhere(Queue& q, Match match)
{
    UiQueueItem** link = &q.head;
    q.tail = nullptr;
    while (UiQueueItem* item = *link) {
        if (match(*item)) {
            *link = item->next;
            --q.length;
            Refuse(*item);
        } else {
            q.tail = item;
            link = &item->next;
        }
    }
}

// Carries out what is queued, on the UI thread. Only the items queued when it starts: between
// two changes of one worker the UI thread goes back to its own events.
void Drain()
{
    Queue& q = TheQueue();
    std::unique_lock guard(q.lock);
    for (std::size_t budget = q.length; budget > 0; --budget) {
        UiQueueItem* item = PopFront(q);
        if (!item)
            break;
        if (item->waits) {
            auto& change = static_cast<UiChange&>(*item);
            // Traced, the change is a slice on this thread, where its arrow ends. It is recorded
            // before the change is settled: its thread may destroy it, name and all, after.
            const bool traced = change.traceName != nullptr;
            const std::int64_t from = traced ? Trace::Now() : 0;
            const std::int64_t worker = change.sender ? change.sender->systemThread.load(std::memory_order_relaxed) : 0;
            const std::size_t waiting = q.length;
            guard.unlock();
            std::exception_ptr error;
            try {
                change.run(change.context);
            } catch (...) {
                error = std::current_exception();
            }
            if (traced) {
                const std::int64_t to = Trace::Now();
                Trace::Complete(change.traceName, "change", from, to, {{"worker", worker}, {"id", change.traceId}});
                Trace::FlowEnd(change.traceId, from + (to - from) / 2);
                Trace::Counter("changes waiting", "changes", std::int64_t(waiting), from);
            }
            guard.lock();
            change.error = error;
            Settle(change, UiQueueItem::State::Done);
        } else {
            item->state = UiQueueItem::State::Done;
            guard.unlock();
            item->run(item->context);  // a notice may destroy its own owner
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
    Queue& q = TheQueue();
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
    Queue& q = TheQueue();
    std::lock_guard guard(q.lock);
    if (q.open && Trace::On())
        Trace::Instant("message loop ended", "exit");
    q.open = false;
    RefuseWhere(q, [](const UiQueueItem&) { return true; });
    Locked::WakeAll();
}

bool IsCurrent()
{
    return TheQueue().uiThread.load() == std::this_thread::get_id();
}

namespace {

// Traced, a hand-off is a slice on the handing thread, from the moment it asks until it may go on.
struct HandOverSlice {
    explicit HandOverSlice(const char* name) : name(name)
    {
        if (name)
            Trace::Begin(name, "hand-off");
    }
    ~HandOverSlice()
    {
        if (name)
            Trace::End(name, "hand-off");
    }
    const char* const name;
};

}  // namespace

void HandOver(UiChange& change)
{
    Queue& q = TheQueue();
    const HandOverSlice slice(change.traceName);
    std::unique_lock guard(q.lock);
    if (Sender* sender = currentSender)
        sender->waitForTurn(*sender, guard);
    if (!q.open)
        throw ThreadAbandoned{};
    change.sleeping = false;
    change.settled.store(false, std::memory_order_relaxed);
    change.sender = currentSender;
    change.error = nullptr;
    if (slice.name) {  // the arrow leaves where the change is queued
        change.traceId = ++q.traced;
        const std::int64_t at = Trace::Now();
        Trace::FlowStart(change.traceId, at);
        Trace::Counter("changes waiting", "changes", std::int64_t(q.length + 1), at);
    }
    Push(q, change);
    guard.unlock();

    // The watch before sleeping. The UI thread usually carries a change out within tens of
    // microseconds, a few of them its own work. Watching for that for a moment (the watch,
    // Tuning::WatchBeforeSleep, 50 us, outlasts a change), rather than going to sleep at once,
    // spares this thread being woken, and the UI thread too, since the next change then
    // reaches it before it has gone back to sleep. A change that takes longer, while the UI
    // thread paints a frame or handles a person's input, is waited for asleep.
    //
    // While the UI thread keeps up, a worker that watches never sleeps in a whole run, so
    // between two looks it gives its processor to any other thread that is waiting for it.
    // The scheduler does queue threads there: the UI thread itself, or the thread of Qt's
    // that carries a screen reader's questions and answers. Watching without yielding, the
    // worker would keep them waiting for the rest of its time slice, milliseconds, and the
    // window would answer a screen reader that late.
    const auto giveUp = std::chrono::steady_clock::now() + Tuning::WatchBeforeSleep.load(std::memory_order_relaxed);
    while (!change.settled.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    if (!change.settled.load(std::memory_order_acquire)) {
        guard.lock();
        change.sleeping = true;
        change.done.wait(guard, [&] { return change.settled.load(std::memory_order_relaxed); });
        guard.unlock();
    }

    if (change.state == UiQueueItem::State::Refused) {
        if (slice.name)
            Trace::Instant("refused", "hand-off");
        throw ThreadAbandoned{};
    }
    if (change.error)
        std::rethrow_exception(change.error);
}

void Attach(Sender& sender)
{
    Queue& q = TheQueue();
    std::lock_guard guard(q.lock);
    q.senders.push_back(&sender);
}

void Detach(Sender& sender)
{
    Queue& q = TheQueue();
    std::lock_guard guard(q.lock);
    q.senders.erase(std::remove(q.senders.begin(), q.senders.end(), &sender), q.senders.end());
}

void Enter(Sender& sender)
{
    currentSender = &sender;
    if (Trace::On()) {
        Trace::Prepare();
        sender.systemThread.store(SystemThreadId(), std::memory_order_relaxed);
    }
}

std::mutex& Lock()
{
    return TheQueue().lock;
}

namespace Locked {

bool IsOpen()
{
    return TheQueue().open;
}

void Post(UiNotice& notice, const Sender* sender)
{
    Queue& q = TheQueue();
    if (!q.open)
        return;
    notice.sender = sender;
    Push(q, notice);
}

void Refuse(const Sender& sender)
{
    RefuseWhere(TheQueue(), [&](const UiQueueItem& item) { return item.sender == &sender; });
}

void WakeAll()
{
    for (Sender* sender : TheQueue().senders)
        sender->wake.notify_all();
}

}  // namespace Locked

}  // namespace UiThread
