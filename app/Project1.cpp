//---------------------------------------------------------------------------
// The program's entry. The icon "MAINICON" is built in from Project1.qrc.
//---------------------------------------------------------------------------
#include "Application.h"
#include "WinMain.h"

#include "Unit1.h"

//---------------------------------------------------------------------------
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try
    {
        Application->Initialize();
        Application->CreateForm(&Form1);
        Application->Run();
    }
    catch (Exception &exception)
    {
        Application->ShowException(&exception);
    }
    return 0;
}
