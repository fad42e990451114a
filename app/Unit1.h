//---------------------------------------------------------------------------
// The main window: four buttons that start, stop, pause and resume a counting worker, the
// text box the worker fills, and a menu bar whose one item closes the window.
//---------------------------------------------------------------------------
#ifndef Unit1H
#define Unit1H

#include "Controls.h"
#include "Forms.h"
#include "Menus.h"
#include "Weak.h"

class RunThread;

class TForm1 : public TForm
{
public:     // components, made from the form description and owned by the form
    TButton *Button1;       // 開始  Start
    TButton *Button2;       // 中止  Stop
    TButton *Button3;       // 一時停止  Pause
    TButton *Button4;       // 再開  Resume
    TMemo *Memo1;
    TMainMenu *MainMenu1;
    TMenuItem *Exit1;       // 終了  Exit

    // handlers, bound to their events by the form description
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Button3Click(TObject *Sender);
    void Button4Click(TObject *Sender);
    void Exit1Click(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);

    // The worker of the latest run. It disposes of itself when its run ends, and the
    // reference then reads empty.
    TWeak<RunThread> Thread;

    explicit TForm1(TComponent *Owner);

private:
    void StopThread();
    void ThreadTerminate(TObject *Sender);
};

extern TForm1 *Form1;

#endif
