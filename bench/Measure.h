#pragma once
// Clocks, waits and process figures shared by the benchmark's measurements.

#include <chrono>
#include <functional>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double Microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Runs the UI thread's event loop, as the program's own loop does, until done() holds. A wait
// that takes longer than timeoutMs is a hang: the benchmark stops with a message naming it,
// since a figure measured past a hang would mean nothing.
void RunUntil(const std::function<bool()>& done, const char* what, int timeoutMs = 60000);
// Runs the event loop for about ms milliseconds.
void RunFor(double ms);

// The process's resident memory in KiB and its thread count, as the kernel reports them.
long ResidentKiB();
int ThreadCount();
// How often the calling thread has gone to sleep (its voluntary context switches; each sleep
// ends in a wake-up) and the process's processor time in ms, as the kernel counts them.
long ThreadSleeps();
double ProcessorMs();
// The machine's load average over the last minute, as the kernel reports it.
double LoadAverage();

// The value below which a fraction p (0..1) of the values lie, by nearest rank.
double Percentile(std::vector<double> values, double p);
double Median(std::vector<double> values);

// Stops the benchmark with the message, and exit code 2.
[[noreturn]] void Fail(const char* what);
