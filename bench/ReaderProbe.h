#pragma once
// How long a screen reader waits for its answers while a run is active. The benchmark's
// screen reader (bench-reader, Reader.cpp) runs as a process of its own beside this one, on
// the accessibility bus, and asks a window's four buttons for their states every 5 ms; this
// side tells it when to ask and which window, and reads back each round's answer time.
//
// UI thread only. Every wait for the reader runs the event loop, since the reader's questions
// are answered there.

#include "Measure.h"

#include <QProcess>
#include <QString>

#include <vector>

class ReaderProbe {
public:
    // Starts the reader and waits until it has found the windows with these titles.
    explicit ReaderProbe(const QStringList& titles);
    ~ReaderProbe();

    // What the reader noted between a Start and its Stop.
    struct Rounds {
        std::vector<double> ms;             // each round's answer time
        std::vector<Clock::time_point> at;  // when each began
        QString flags;  // the buttons' last states as the reader read them ("1000": only Start enabled)
    };

    // Asks the window with this title, the bus daemon ("daemon") or a bare client on the bus
    // ("bus"), until Stop.
    void Start(const QString& title);
    Rounds Stop();

private:
    QByteArray ReadLine(const char* what);

    QProcess reader_;
};
