// TerminationSignals where there are no POSIX signals: nothing to watch.

#include "Signals.h"

class TerminationSignals::Watch {};

TerminationSignals::TerminationSignals(std::function<void()>) {}

TerminationSignals::~TerminationSignals() = default;
