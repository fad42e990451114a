// The thread that ProcessLimits.h asks for, on the standard library alone.

#include "ProcessLimits.h"

#include <system_error>
#include <thread>
#include <vector>

std::optional<std::string> MissingThreads(int count)
{
    // Each with the stack every thread gets, as Qt's own do; all alive at once.
    std::vector<std::thread> threads;
    try {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([] {});
        for (std::thread& thread : threads)
            thread.join();
        return std::nullopt;
    } catch (const std::system_error& e) {
        for (std::thread& thread : threads)
            thread.join();
        return "no thread can be started (" + e.code().message() +
               "), and Qt needs threads for the window; ulimit -u and ulimit -v say how many and how much memory";
    }
}
