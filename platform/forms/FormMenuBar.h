#pragma once
// A form's menu bar, reached from the keyboard as the desktop does: F10, or Alt pressed and
// released on its own (docs/how-it-works.md, Keyboard). UI thread only. Owned by the window
// it is the menu bar of.

#include <QMenuBar>
#include <QPointer>

class FormMenuBar : public QMenuBar {
public:
    // rest: where the focus goes when the control that had it can no longer take it back.
    explicit FormMenuBar(QWidget* rest);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QPointer<QWidget> rest_;
};
