// TerminationSignals where there are no POSIX signals, or the build leaves them out: nothing
// to take over or watch.

#include "Signals.h"

class TerminationSignals::Watch {};

void TerminationSignals::TakeOver() {}

TerminationSignals::TerminationSignals(std::function<void()>) {}

TerminationSignals::~TerminationSignals() = default;

bool TerminationSignals::Available()
{
    return false;
}
