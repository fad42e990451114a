// TerminationSignals on POSIX systems, by the self-pipe: the signal handler only writes a byte
// into a pipe, which is all it may safely do (it interrupts any thread, anywhere), and the UI
// thread's event loop reads the pipe's other end.

#include "Signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Taken[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe lives as long as the process and the handler stays once it is set: a signal can
// come at any moment up to the process's end, and must never find a closed descriptor, nor
// one whose number has been given to another file meanwhile.
int pipeEnds[2] = {-1, -1};

extern "C" void Noted(int)
{
    const int saved = errno;
    const char byte = 0;
    // When the pipe is full, enough signals are waiting to be read already.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void OpenPipe()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0)
            pipeEnds[0] = pipeEnds[1] = -1;
    });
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

// Takes the signal over, unless it is ignored (and was not by us) or already ours.
void TakeOver(int signal)
{
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0)
        return;
    if (current.sa_handler == SIG_IGN || current.sa_handler == &Noted)
        return;
    struct sigaction noted {};
    noted.sa_handler = &Noted;
    sigemptyset(&noted.sa_mask);
    noted.sa_flags = SA_RESTART;  // a system call it interrupts goes on
    sigaction(signal, &noted, nullptr);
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

TerminationSignals::TerminationSignals(std::function<void()> handler)
{
    OpenPipe();
    if (pipeEnds[0] < 0)
        return;  // without a pipe, the signals keep their actions
    Drain();     // what came while no reader was there was ignored
    reader_ = std::make_unique<PipeReader>(pipeEnds[0], std::move(handler));
    for (const int signal : Taken)
        TakeOver(signal);
}

TerminationSignals::~TerminationSignals() = default;
