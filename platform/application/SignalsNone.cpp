// TerminationSignals where there are no POSIX signals, or the build leaves them out: nothing
// to watch.

#include "Signals.h"

class TerminationSignals::Watch {};

TerminationSignals::TerminationSignals(std::function<void()>) {}

TerminationSignals::~TerminationSignals() = default;

bool TerminationSignals::Available()
{
    return false;
}
