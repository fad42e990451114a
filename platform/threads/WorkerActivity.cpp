/*
 * Reduces the reports about single workers to one state for the whole application. Each report
 * edits the map inside Change, which compares Now() before and after and calls the watchers only
 * if the result differs. Nothing here locks, so all calls must come from one thread.
 */
#include "WorkerActivity.h"

#include <map>

namespace WorkerActivity {
namespace {

enum class Worker { Running, Held, Stopping };

struct Whole {
    std::map<const void*, Worker> workers;
    State idle = State::Idle;  // what Idle is called once the last worker has gone
    std::map<int, std::function<void()>> watchers;
    int nextId = 0;
};

Whole& TheWhole()
{
    static Whole whole;
    return whole;
}

void Change(const std::function<void(Whole&)>& change)
{
    Whole& whole = TheWhole();
    const State before = Now();
    change(whole);
    if (Now() == before)
        return;
    // Since the round runs over this copy, a watcher removed by an earlier one in it is still
    // called once.
    const auto watchers = whole.watchers;  // a watcher may remove itself
    for (const auto& [id, changed] : watchers)
        changed();
}

}  // namespace

void Runs(const void* worker)
{
    Change([&](Whole& w) { w.workers[worker] = Worker::Running; });
}

void Held(const void* worker)
{
    Change([&](Whole& w) { w.workers[worker] = Worker::Held; });
}

void Stopping(const void* worker)
{
    Change([&](Whole& w) {
        const auto known = w.workers.find(worker);
        if (known == w.workers.end())
            return;  // never ran
        known->second = Worker::Stopping;
        // Now() passes over stopping workers, so this shows as soon as no other worker runs or is
        // held, before Gone arrives.
        w.idle = State::Stopped;
    });
}

void Gone(const void* worker, bool stopped)
{
    Change([&](Whole& w) {
        // A worker that was never entered erases nothing and leaves `idle` as it was.
        if (w.workers.erase(worker))
            w.idle = stopped ? State::Stopped : State::Finished;
    });
}

State Now()
{
    const Whole& w = TheWhole();
    bool held = false;
    for (const auto& [worker, state] : w.workers) {
        if (state == Worker::Running)
            return State::Running;
        // One held and one stopping worker give Paused.
        held |= state == Worker::Held;
    }
    return held ? State::Paused : w.idle;
}

int AddWatcher(std::function<void()> changed)
{
    Whole& w = TheWhole();
    w.watchers[w.nextId] = std::move(changed);
    return w.nextId++;
}

void RemoveWatcher(int id)
{
    TheWhole().watchers.erase(id);
}

}  // namespace WorkerActivity
