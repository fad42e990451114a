#pragma once
// A form's menu bar, reached from the keyboard as the desktop does: F10, or Alt pressed and
// released on its own, highlights the bar's first item and gives the bar the keyboard; Left
// and Right move along the bar, Enter or Space choose the highlighted item, and Esc, or F10 or
// Alt again, leave the bar and give the focus back to the control that had it. If that control
// has been disabled meanwhile (the end of a run disables Stop), the focus goes to the form
// instead, as it does when a control is disabled while it has the focus.
//
// UI thread only. Owned by the window it is the menu bar of.

#include <QMenuBar>
#include <QPointer>

class FormMenuBar : public QMenuBar {
public:
    // rest: where the focus goes when the control that had it can no longer take it back.
    explicit FormMenuBar(QWidget* rest);

protected:
    bool event(QEvent* event) override;

private:
    const QPointer<QWidget> rest_;
};
