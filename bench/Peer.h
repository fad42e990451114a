#pragma once
// The peer: the same sample written directly on Qt, the way a Qt developer would write it
// without our layer. The benchmark runs it beside the real window as the reference.
//
// One window with Start, Stop, Pause and Resume and a text box; Start runs a CountWorker,
// which clears the box and appends 0 to 5000, each line by a blocking queued call into the
// QPlainTextEdit, and then sets the buttons back. Stop sets an atomic flag that the worker
// reads before each line; Pause makes it wait on a condition before its next line.

#include <QMainWindow>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class QPlainTextEdit;
class QPushButton;
class PeerWindow;

class CountWorker : public QThread {
public:
    explicit CountWorker(PeerWindow* window);

    // UI thread.
    void stop();
    void pause();
    void resume();
    // True while the worker waits because it is paused.
    bool isHeld() const { return held_; }

protected:
    void run() override;

private:
    void waitWhilePaused();

    PeerWindow* const window_;
    std::atomic<bool> stop_{false};
    QMutex pauseLock_;
    QWaitCondition resumed_;
    bool paused_ = false;  // guarded by pauseLock_
    std::atomic<bool> held_{false};
};

class PeerWindow : public QMainWindow {
public:
    PeerWindow();

    QPushButton* startButton;
    QPushButton* stopButton;
    QPushButton* pauseButton;
    QPushButton* resumeButton;
    QPlainTextEdit* edit;

    // The worker of the latest run, until it has ended and been deleted.
    QPointer<CountWorker> worker;

    // The buttons as they are when no run is active; the worker sets them at its end.
    void setIdle();

private:
    void start();
    void stopRun();
    void pauseRun();
    void resumeRun();
};
