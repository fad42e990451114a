#pragma once
// The UI thread's pieces of work: each event it handles, from the start of its handling to
// its end. An event handled inside another is part of that one. While a piece runs, nothing else gets the UI thread: a screen reader's question that
// arrives then waits for it.
//
// The benchmark's QApplication is a BenchApplication; it notes the pieces while a recording
// is on (UI thread only).

#include "Measure.h"

#include <QApplication>

#include <vector>

struct Piece {
    Clock::time_point start;
    double ms;
};

class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;

    // Forgets what was noted and notes every piece from now on.
    static void StartRecording();
    // Stops noting and returns the pieces since StartRecording.
    static std::vector<Piece> StopRecording();
};

// The longest of the pieces, in ms; 0 if there are none.
double Longest(const std::vector<Piece>& pieces);
