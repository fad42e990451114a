//---------------------------------------------------------------------------
#include "Unit1.h"

#include "Unit2.h"

TForm1 *Form1;

// What the form description may name: the members its objects are stored in and the
// handlers its events are bound to.
static const TFormBindings<TForm1> Form1Class("TForm1",
    {
        {"Button1", &TForm1::Button1},
        {"Button2", &TForm1::Button2},
        {"Button3", &TForm1::Button3},
        {"Button4", &TForm1::Button4},
        {"Memo1", &TForm1::Memo1},
        {"MainMenu1", &TForm1::MainMenu1},
        {"Exit1", &TForm1::Exit1},
    },
    {
        {"Button1Click", &TForm1::Button1Click},
        {"Button2Click", &TForm1::Button2Click},
        {"Button3Click", &TForm1::Button3Click},
        {"Button4Click", &TForm1::Button4Click},
        {"Exit1Click", &TForm1::Exit1Click},
        {"FormCloseQuery", &TForm1::FormCloseQuery},
    });

//---------------------------------------------------------------------------
TForm1::TForm1(TComponent *Owner)
    : TForm(Owner)
{
    ReadForm(Form1Class);

    Button2->Enabled = false;
    Button3->Enabled = false;
    Button4->Enabled = false;
}

//---------------------------------------------------------------------------
// Start
void TForm1::Button1Click(TObject *Sender)
{
    // A worker stopped a moment ago may still be finishing its last line. Dispose of it, so
    // that it can neither write into the new run's list nor set the new run's buttons.
    delete Thread;

    Thread = new RunThread(true);
    Thread->FreeOnTerminate = true;
    Thread->OnTerminate = TNotifyEvent(this, &TForm1::ThreadTerminate);
    Thread->Resume();

    Button1->Enabled = false;
    Button2->Enabled = true;
    Button3->Enabled = true;
    Button4->Enabled = false;
}

//---------------------------------------------------------------------------
// Stop
void TForm1::Button2Click(TObject *Sender)
{
    StopThread();

    Button1->Enabled = true;
    Button2->Enabled = false;
    Button4->Enabled = false;
}

//---------------------------------------------------------------------------
// Pause
void TForm1::Button3Click(TObject *Sender)
{
    if (Thread)
        Thread->Suspend();

    Button3->Enabled = false;
    Button4->Enabled = true;
}

//---------------------------------------------------------------------------
// Resume
void TForm1::Button4Click(TObject *Sender)
{
    if (Thread)
        Thread->Resume();

    Button1->Enabled = false;
    Button3->Enabled = true;
    Button4->Enabled = false;
}

//---------------------------------------------------------------------------
// Exit
void TForm1::Exit1Click(TObject *Sender)
{
    Close();
}

//---------------------------------------------------------------------------
// Every way of closing the window comes here first. A run that is still going is told to
// stop; the window always closes.
void TForm1::FormCloseQuery(TObject *Sender, bool &CanClose)
{
    if (!Button1->Enabled)
        StopThread();
}

//---------------------------------------------------------------------------
// Tells the worker to stop. A held worker would never get to look at Terminated, so it is
// disposed of at once instead; one that is running stops at its next number and applies the
// end row itself.
void TForm1::StopThread()
{
    if (!Thread)
        return;
    Thread->Terminate();
    if (Thread->Suspended)
        delete Thread;
}

//---------------------------------------------------------------------------
// Runs on the UI thread once the window's worker has left Execute (Start disposes of an
// earlier one, so it is always the current one). The worker set the buttons back itself, one
// at a time, and a Pause or Resume pressed between those changes may have left a row that is
// no run state; a worker that failed never got that far. Either way no run is left, so the
// window goes back to Idle here.
void TForm1::ThreadTerminate(TObject *Sender)
{
    Button1->Enabled = true;
    Button2->Enabled = false;
    Button3->Enabled = false;
    Button4->Enabled = false;
}
