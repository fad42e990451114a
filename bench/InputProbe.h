#pragma once
// How long a person's input waits while a run is active. Another thread posts a synthetic
// key press to the window at random moments, one at a time, as the windowing system would
// queue it; the window's event filter notes how long the event took from being posted to
// its handler running.

#include "Measure.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class QWidget;

class InputProbe : public QObject {
public:
    explicit InputProbe(QWidget* window);
    ~InputProbe() override;

    // Posts until Stop; returns the delays in milliseconds.
    void Start();
    std::vector<double> Stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Post();

    QWidget* const window_;
    std::thread poster_;
    std::mutex lock_;
    std::condition_variable handled_;
    bool stop_ = false;
    bool waiting_ = false;            // an event is on its way
    Clock::time_point postedAt_;      // when it was posted
    std::vector<double> delays_;      // UI thread, read after Stop
};
