#pragma once
// TerminationSignals: SIGTERM (the end of the session, kill), SIGINT (Ctrl+C) and SIGHUP (the
// terminal closed) taken over from the start of the process, and, while one exists, its
// handler called for them from the UI thread's event loop instead of ending the process. UI
// thread only. Where there are no such signals, or the build leaves them out
// (USE_POSIX_SIGNALS), nothing is taken over or listened for (SignalsNone.cpp).

#include <functional>
#include <memory>

class TerminationSignals {
public:
    // First thing in main, before any other thread exists: takes the signals over and holds
    // them back, blocked on the calling thread, so that the threads started before the first
    // TerminationSignals (Qt's, as it starts and as the window is made), which take its signal
    // mask over, never receive them. One that comes meanwhile waits for the first. A signal
    // that the process was started with ignored (nohup) stays ignored, and every other signal
    // keeps its action. A TerminationSignals takes them over by itself where this was not
    // called.
    static void TakeOver();

    // Listens for them on the calling thread, which from now on receives them even where the
    // process was started with them blocked (and so may the threads it starts afterwards, a
    // run's worker among them: the handler only notes them). Several signals that come at
    // once call the handler once. While one exists, another made meanwhile listens for
    // nothing. Once one has listened, these signals never end the process by themselves:
    // between two, and after the last, they are ignored, so that none can end the process
    // halfway through its exit processing.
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
