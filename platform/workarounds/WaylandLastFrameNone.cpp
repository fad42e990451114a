// A build without the wait: the window goes at once.

#include "WaylandLastFrame.h"

void AfterLastFrame(QWidget*, std::function<void()> then)
{
    then();
}

bool LastFrameWaitRuns()
{
    return false;
}
