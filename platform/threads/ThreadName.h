#pragma once
// The name the system shows for the calling thread (debuggers, top, /proc). Any thread, for
// itself. Where the system keeps no such name, or the build leaves it out, nothing is named.

void NameThisThread(const char* name);
