#include "Measure.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>

void RunUntil(const std::function<bool()>& done, const char* what, int timeoutMs)
{
    const Clock::time_point start = Clock::now();
    QTimer tick;  // wakes the loop now and then, so that the time-out is seen
    tick.start(50);
    while (!done()) {
        if (MillisecondsSince(start) > timeoutMs)
            Fail(what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The timer counts whole milliseconds; one that has fired before the time is up is started
// again for the rest, since a wait for more events with no timer left would never end.
void RunFor(double ms)
{
    const Clock::time_point start = Clock::now();
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    for (double left = ms; left > 0; left = ms - MillisecondsSince(start)) {
        if (!wake.isActive())
            wake.start(int(std::ceil(left)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

namespace {

long StatusField(const char* key, const char* file = "/proc/self/status")
{
    std::ifstream status(file);
    std::string word;
    while (status >> word) {
        if (word == key) {
            long value = -1;
            status >> value;
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

}  // namespace

long ResidentKiB()
{
    return StatusField("VmRSS:");
}

int ThreadCount()
{
    return int(StatusField("Threads:"));
}

long ThreadSleeps()
{
    return StatusField("voluntary_ctxt_switches:", "/proc/thread-self/status");
}

double ProcessorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double LoadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double load = NAN;
    loadavg >> load;
    return load;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t rank = std::size_t(std::ceil(p * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "benchmark failed: %s\n", what);
    std::fflush(stdout);
    std::_Exit(2);  // 1 is a target not met
}
