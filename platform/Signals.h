#pragma once
// The signals by which a program is asked to end: SIGTERM (the end of the session, kill),
// SIGINT (Ctrl+C in its terminal) and SIGHUP (its terminal closed). While a TerminationSignals
// exists, they call its handler from the UI thread's event loop instead of ending the process
// (several that come at once, once). Once one has been watched for, these signals never end
// the process by themselves: after the watch has gone they are ignored. A signal that the
// process was started with ignored (nohup) stays ignored, and every other signal keeps its
// action.
//
// UI thread only. Where there are no such signals, nothing is watched (SignalsNone.cpp).

#include <functional>
#include <memory>

class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void()> handler);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    class Watch;
    std::unique_ptr<Watch> watch_;
};
