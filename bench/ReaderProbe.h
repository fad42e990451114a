#pragma once
// How long a screen reader waits for its answers while a run is active. The benchmark's
// screen reader (bench-reader, Reader.cpp) runs as a process of its own beside this one, on
// the accessibility bus, and asks a window's four buttons for their states every 5 ms; this
// side tells it when to ask and which window, and reads back each round's answer time.
//
// UI thread only. Every wait for the reader runs the event loop, since the reader's questions
// are answered there.

#include <QProcess>
#include <QString>

#include <vector>

class ReaderProbe {
public:
    // Starts the reader and waits until it has found the windows with these titles.
    explicit ReaderProbe(const QStringList& titles);
    ~ReaderProbe();

    // Asks the window with this title, or the bus daemon alone ("bus"), until Stop.
    void Start(const QString& title);
    // Returns each round's answer time in ms; flags are the buttons' last states as the
    // reader read them ("1000": only Start enabled).
    std::vector<double> Stop(QString* flags = nullptr);

private:
    QByteArray ReadLine(const char* what);

    QProcess reader_;
};
