#pragma once
// TerminationSignals: while one exists, SIGTERM (the end of the session, kill), SIGINT (Ctrl+C)
// and SIGHUP (the terminal closed) call its handler from the UI thread's event loop instead of
// ending the process. UI thread only. Where there are no such signals, or the build leaves
// them out (USE_POSIX_SIGNALS), nothing is watched (SignalsNone.cpp).

#include <functional>
#include <memory>

class TerminationSignals {
public:
    // Several signals that come at once call the handler once. Once one has existed, these
    // signals never end the process by themselves: after it has gone they are ignored, so that
    // none can end the process halfway through its exit processing. A signal that the process
    // was started with ignored (nohup) stays ignored, and every other signal keeps its action.
    explicit TerminationSignals(std::function<void()> handler);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether this build takes them over at all: false in one without POSIX signals.
    static bool Available();

private:
    class PipeReader;
    std::unique_ptr<PipeReader> reader_;
};
