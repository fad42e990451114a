//---------------------------------------------------------------------------
#include "Unit2.h"

#include "Unit1.h"

//---------------------------------------------------------------------------
RunThread::RunThread(bool CreateSuspended)
    : TThread(CreateSuspended)
{
}

//---------------------------------------------------------------------------
// Runs on the worker's own thread. Each change to the window below is carried out on the UI
// thread while this thread waits, and a Pause holds the worker just before such a change.
void RunThread::Execute()
{
    Form1->Memo1->Lines->Clear();

    for (Count = 0; Count <= 5000; Count++) {
        if (Terminated)
            break;
        Form1->Memo1->Lines->Add(AnsiString(Count));
    }

    Form1->Button1->Enabled = true;
    Form1->Button2->Enabled = false;
    Form1->Button3->Enabled = false;
    Form1->Button4->Enabled = false;
}
