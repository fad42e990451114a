// Says whether this build of the layer, with the Qt it runs on, waits for a Wayland window's
// last frame before hiding it (workarounds/WaylandLastFrame.h): "waits" or "does not wait".

#include "workarounds/WaylandLastFrame.h"

#include <cstdio>

int main()
{
    std::puts(LastFrameWaitRuns() ? "waits" : "does not wait");
}
