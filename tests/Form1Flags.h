#pragma once
// The sample window's button row as the tests compare it, and where the worker's end row
// comes among its changes to the window.

#include "Unit1.h"

#include <QString>

// The four buttons' enabled flags, Start to Resume: "1000" is Idle.
inline QString Flags()
{
    QString flags;
    for (TButton* b : {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4})
        flags += b->Enabled ? '1' : '0';
    return flags;
}

// The worker's changes to the window, counted from 0: it empties the list, writes its 5001
// lines, and then sets the four buttons of its end row, one change each. The change that sets
// Start is EndRowChange, Resume's EndRowChange + 3 (the tests' gate, ThreadProbe::SetGate).
constexpr long EndRowChange = 1 + 5001;
