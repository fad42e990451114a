// The portable build: threads keep the name the system gives them.

#include "ThreadName.h"

void NameThisThread(const char*) {}
