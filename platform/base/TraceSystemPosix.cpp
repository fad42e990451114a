// The trace's system facts on Linux: the kernel's process and thread ids, as top and /proc
// show them, and the thread's name, as pthread_setname_np set it (ThreadNamePthread.cpp).

#include "TraceSystem.h"

#include <csignal>

#include <pthread.h>
#include <unistd.h>

std::int64_t SystemProcessId()
{
    return getpid();
}

std::int64_t SystemThreadId()
{
    return gettid();
}

std::string SystemThreadName()
{
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return {};
    return name;
}

void FailBrokenPipeWrites()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}
