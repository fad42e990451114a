#pragma once
// The layer's optimisations, each on unless turned off. The benchmark turns them off one at
// a time to show what each buys (bench/, the full run's figure); the program never does.
// Any thread; a change applies from the next line or frame on.

#include <atomic>
#include <chrono>

namespace Tuning {

// A form's FramePacer holds a repaint that comes before its frame; off, every repaint asked
// for is done at once.
inline std::atomic<bool> PaceFrames{true};
// A text box does its own work for the lines added (layout, scroll range, scrolling) once per
// frame; off, it does it for each line as it lands (QPlainTextEdit::appendPlainText).
inline std::atomic<bool> CatchUpPerFrame{true};
// How long a thread that hands a change over watches for it to be carried out before it goes
// to sleep (why: UiThread::HandOver); zero sleeps at once.
inline std::atomic<std::chrono::microseconds> WatchBeforeSleep{std::chrono::microseconds(50)};

}  // namespace Tuning
