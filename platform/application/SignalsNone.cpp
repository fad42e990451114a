// TerminationSignals where there are no POSIX signals, or the build leaves them out: nothing
// to take over.

#include "Signals.h"

class TerminationSignals::PipeReader {};

TerminationSignals::TerminationSignals(std::function<void()>) {}

TerminationSignals::~TerminationSignals() = default;

bool TerminationSignals::Available()
{
    return false;
}
