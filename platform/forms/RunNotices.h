#pragma once
// Where the keyboard focus rests on a form when the control that had it is disabled (the
// form's client area), as a screen reader finds it: named by what the application's workers
// are doing (WorkerActivity), in the program's own words (ProgramTexts), and each change told.
// Where the focus rests there, a screen reader reads the new name out; where it is elsewhere,
// the change is announced, where the Qt in use can announce (6.8 on). Nothing changes on
// screen. UI thread only. Owned by the place where the focus rests.

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

class RunNotices : public QObject {
public:
    explicit RunNotices(QWidget* rest);
    ~RunNotices() override;

private:
    void Changed();
    void Announce();

    const QPointer<QWidget> rest_;
    const int watcher_;
    QString told_;  // the last state a screen reader was told
    bool announcing_ = false;
};
