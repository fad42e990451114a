// Built into thread-sample-held, which is the real program (its entry, its options, its icon)
// with one addition for pictures of a run at a known moment: each run's worker stops at the
// tests' gate (ThreadProbe::SetGate) once it has written the line that HOLD_AFTER_LINE names, and
// waits there until it is paused, stopped or the window closes. A run paused there shows the
// same lines every time (tests/e2e/screenshots.sh).

#include "ThreadProbe.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdlib>
#include <iostream>

namespace {

// Once the main window is shown, every click of Start sets the new worker's gate, right after
// the form's own handler has started it: the worker's first change, which empties the list,
// waits for the UI thread, so the worker is not past it yet.
class HoldEachRun : public QObject {
public:
    HoldEachRun(long line, QObject* parent) : QObject(parent), line_(line) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && Form1 && watched == Form1->Window()) {
            const long gate = line_ + 2;  // change 0 empties the list, change k writes line k - 1
            connect(static_cast<QAbstractButton*>(Form1->Button1->Widget()), &QAbstractButton::clicked, this,
                    [gate] {
                        if (Form1->Thread)
                            ThreadProbe::SetGate(Form1->Thread, gate);
                    });
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }

private:
    const long line_;
};

void Install()
{
    bool ok = false;
    const long line = qEnvironmentVariable("HOLD_AFTER_LINE").toLong(&ok);
    if (!ok || line < 0 || line > 5000) {
        std::cerr << "thread-sample-held: HOLD_AFTER_LINE must name a line from 0 to 5000\n";
        std::exit(2);
    }
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new HoldEachRun(line, app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
