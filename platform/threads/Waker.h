#pragma once
// Waker: how another thread wakes the UI thread, whose event loop then calls the function
// given to Open (UiThread's queue is its one user). Open on the UI thread, once; Wake from any
// thread after that; several Wakes may be answered by one call. It lasts for the process.

namespace Waker {

void Open(void (*woken)());
void Wake();

}  // namespace Waker
