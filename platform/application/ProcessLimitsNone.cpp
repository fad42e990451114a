// A build that does not look at the limit on open files (USE_POSIX_LIMITS): Qt meets it
// itself, wherever it runs out.

#include "ProcessLimits.h"

std::optional<std::string> MissingDescriptors(const QStringList&)
{
    return std::nullopt;
}
