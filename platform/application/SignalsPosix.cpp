// TerminationSignals on POSIX systems, by the self-pipe: the signal handler only writes a byte
// into a pipe, which is all it may safely do (it interrupts its thread anywhere), and the UI
// thread's event loop reads the pipe's other end. Until the first TerminationSignals the
// signals are blocked, on the main thread and so on every thread started from it, and wait
// there; it unblocks them on its own thread alone.

#include "Signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int Taken[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe lives as long as the process and the handler stays once it is set: a signal can
// come at any moment up to the process's end, and must never find a closed descriptor, nor
// one whose number has been given to another file meanwhile.
int pipeEnds[2] = {-1, -1};
// Whether a TerminationSignals listens; the handler drops what comes while none does.
// Lock-free, so that the handler may read it.
std::atomic<bool> noting{false};
static_assert(std::atomic<bool>::is_always_lock_free);
bool listening = false;  // UI thread only

extern "C" void Noted(int)
{
    if (!noting.load())
        return;
    const int saved = errno;
    const char byte = 0;
    // When the pipe is full, enough signals are waiting to be read already.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
    errno = saved;
}

// Whether the pipe is there: it is opened once, by whichever comes first.
bool OpenPipe()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0)
            pipeEnds[0] = pipeEnds[1] = -1;
    });
    return pipeEnds[0] >= 0;
}

// Reads what is in the pipe; whether there was anything.
bool Drain()
{
    bool any = false;
    char bytes[64];
    ssize_t n;
    while ((n = read(pipeEnds[0], bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR))
        any = any || n > 0;
    return any;
}

// Takes each signal over, unless it is ignored (and was not by us) or already ours; returns
// the ones that are ours.
sigset_t TakeOverEach()
{
    sigset_t ours;
    sigemptyset(&ours);
    for (const int signal : Taken) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        if (current.sa_handler != &Noted) {
            struct sigaction noted {};
            noted.sa_handler = &Noted;
            sigemptyset(&noted.sa_mask);
            noted.sa_flags = SA_RESTART;  // a system call it interrupts goes on
            if (sigaction(signal, &noted, nullptr) != 0)
                continue;
        }
        sigaddset(&ours, signal);
    }
    return ours;
}

}  // namespace

// On the UI thread: reads what the signals wrote into the pipe, and calls the handler.
class TerminationSignals::PipeReader : public QSocketNotifier {
public:
    PipeReader(int readEnd, std::function<void()> handler)
        : QSocketNotifier(readEnd, QSocketNotifier::Read), handler_(std::move(handler))
    {
        connect(this, &QSocketNotifier::activated, this, [this] {
            if (Drain() && handler_)
                handler_();
        });
    }

private:
    const std::function<void()> handler_;
};

bool TerminationSignals::Available()
{
    return true;
}

void TerminationSignals::TakeOver()
{
    if (!OpenPipe())
        return;  // without a pipe, the signals keep their actions
    const sigset_t ours = TakeOverEach();
    pthread_sigmask(SIG_BLOCK, &ours, nullptr);  // held back until a TerminationSignals
}

TerminationSignals::TerminationSignals(std::function<void()> handler)
{
    if (listening || !OpenPipe())
        return;  // another one has them; or, without a pipe, they keep their actions
    const sigset_t ours = TakeOverEach();
    reader_ = std::make_unique<PipeReader>(pipeEnds[0], std::move(handler));
    listening = true;
    noting = true;
    // Also those the parent blocked: unblocked here, a signal held back until now is noted at
    // once, and the handler is called for it from the event loop.
    pthread_sigmask(SIG_UNBLOCK, &ours, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!reader_)
        return;
    noting = false;
    Drain();  // what came and was not read yet is dropped with it
    listening = false;
}
