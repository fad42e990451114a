#pragma once
// Reaching a form's menu bar from the keyboard, as the desktop does: F10, or Alt pressed and
// released on its own, highlights the bar's first item and gives the bar the keyboard; Left
// and Right move along the bar, Enter or Space choose the highlighted item, and Esc, or F10 or
// Alt again, leave the bar and give the focus back to the control that had it.
//
// UI thread only. What AddMenuKeys sets up is owned by the menu bar and goes with it.

class QMenuBar;

void AddMenuKeys(QMenuBar* bar);
