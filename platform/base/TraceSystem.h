#pragma once
// What the trace needs to know of the system: the ids the system gives the process and the
// calling thread, and the name it shows for that thread (top, debuggers); and a file write
// that fails on a pipe nobody reads, rather than ending the process. Any thread, for itself.
// Where the build leaves these out (USE_THREAD_NAMES), ids are counted from 1 and threads have
// no system name (TraceSystemNone.cpp).

#include <cstdint>
#include <string>

std::int64_t SystemProcessId();
std::int64_t SystemThreadId();
std::string SystemThreadName();  // empty if the system keeps none
// The calling thread's writes to a pipe whose reader has gone fail with an error instead of
// ending the process (SIGPIPE).
void FailBrokenPipeWrites();
