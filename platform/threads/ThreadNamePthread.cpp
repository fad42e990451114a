// Thread names on Linux: pthread_setname_np with the thread and the name (at most 15 bytes).

#include "ThreadName.h"

#include <pthread.h>

void NameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}
