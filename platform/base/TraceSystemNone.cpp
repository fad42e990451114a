// The portable build: the process's id from Qt, threads counted from 1 as they first ask, and
// no thread names; a broken pipe is the system's to handle.

#include "TraceSystem.h"

#include <QCoreApplication>

#include <atomic>

std::int64_t SystemProcessId()
{
    return QCoreApplication::applicationPid();
}

std::int64_t SystemThreadId()
{
    static std::atomic<std::int64_t> counted{0};
    thread_local const std::int64_t id = ++counted;
    return id;
}

std::string SystemThreadName()
{
    return {};
}

void FailBrokenPipeWrites() {}
