#pragma once
// What a screen reader is told of the lines that a program adds to a text box. Qt tells it of
// every line twice (its text, and the caret that follows it), thousands of events in a tenth
// of a second, which no screen reader can follow; and its events carry U+2029 where the text
// it reads back has a newline. While a screen reader listens, the box's own events for the
// lines added here are held back and the lines told instead, at most once per Interval: one
// event with their true offset, length and text as the box reads it back. A line that comes
// when the last telling is an Interval old, or every line while the program is paced at
// SlowPace or slower, is told at once and alone, with the caret; lines told together are
// followed by the caret once it has come to rest, when no line has come for an Interval. So
// the last lines are always told, and the caret where it rests while the box has the focus;
// the caret of a box without the focus is not told (TellCaret says why). The person's own
// edits are told by Qt as ever. UI thread only.
// Owned by the text box's lines.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QAccessibleEvent;
class QPlainTextEdit;

class LinesTold : public QObject {
public:
    static constexpr std::chrono::milliseconds Interval{100};
    static constexpr std::chrono::milliseconds SlowPace{50};  // --pace 20

    explicit LinesTold(QPlainTextEdit* edit);

    // Whether a screen reader listens (a test's probe counts as one).
    static bool ReaderListens();

    // Runs add, which appends text at the end of the box's document, and tells a screen
    // reader of it (above).
    void Add(const std::function<void()>& add);
    // Runs clear, which empties the box, and tells a screen reader that the text it was told
    // has gone (lines still untold go untold); the caret as after lines told together.
    void Clear(const std::function<void()>& clear);

private:
    friend class LinesToldProbe;  // tests/: hears what a screen reader would, where none can listen

    static void Send(QAccessibleEvent* event);
    void Tell(bool alone);
    void TellCaret();

    static inline std::function<void(QAccessibleEvent*)> probe_;

    QPlainTextEdit* const edit_;
    // The untold text runs from untoldStart_ to untoldEnd_, moved along by the person's edits
    // before it (Qt tells those itself).
    int untoldStart_ = 0, untoldEnd_ = 0;
    bool untold_ = false;
    int caretTold_ = -1;  // where a screen reader last heard the caret
    std::chrono::steady_clock::time_point lastTold_{};
    QTimer later_;  // tells the untold lines an Interval after the last telling
    QTimer caretLater_;  // tells the caret an Interval after the last telling
};
