//---------------------------------------------------------------------------
// The counting worker: empties the output list, appends 0 to 5000 one line at a time, then
// sets the buttons back to Idle. One per run.
//---------------------------------------------------------------------------
#ifndef Unit2H
#define Unit2H

#include "Thread.h"

class RunThread : public TThread
{
public:
    int Count = 0;      // the number being written

    explicit RunThread(bool CreateSuspended);

protected:
    void Execute() override;
};

#endif
