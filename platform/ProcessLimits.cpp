// The thread that ProcessLimits.h asks for, on the standard library alone.

#include "ProcessLimits.h"

#include <system_error>
#include <thread>

std::optional<std::string> MissingThread()
{
    try {
        // With the stack every thread gets, as Qt's own do.
        std::thread([] {}).join();
        return std::nullopt;
    } catch (const std::system_error& e) {
        return "no thread can be started (" + e.code().message() +
               "), and Qt needs threads for the window; ulimit -u and ulimit -v say how many and how much memory";
    }
}
