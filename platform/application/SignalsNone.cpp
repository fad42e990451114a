// TerminationSignals where there are no POSIX signals, or the build leaves them out: nothing
// to take over or listen for.

#include "Signals.h"

class TerminationSignals::PipeReader {};

void TerminationSignals::TakeOver() {}

TerminationSignals::TerminationSignals(std::function<void()>) {}

TerminationSignals::~TerminationSignals() = default;

bool TerminationSignals::Available()
{
    return false;
}
