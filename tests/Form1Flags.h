#pragma once
// The sample window's button row as the tests compare it.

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
