#pragma once
// The name of every figure and contender, defined once: the measurements record under these
// names, the report and the targets look them up by them, and the smoke run (--smoke) checks
// that each one the plan measures has a value.

#include <string>

constexpr int RunLines = 5001;  // 0 to 5000

// A distribution measured in one repetition, as four figures: its median, p99, largest value,
// and how many values it rests on.
struct Spread {
    explicit Spread(const std::string& name, const std::string& counted = "values")
        : median(name + ": median"), p99(name + ": p99"), max(name + ": max"), count(name + ": " + counted)
    {
    }
    std::string median, p99, max, count;
};

namespace Name {

// Contenders.
inline const std::string Product = "product";
inline const std::string Peer = "peer";
inline const std::string Floor = "floor";
// The parts of the full run's floor, and the layer's own appends without a worker.
inline const std::string RoundTrips = "floor: round trips";
inline const std::string BareAppends = "floor: bare appends";
inline const std::string LayerAppends = "floor: our bare appends";
// The product with one of its optimisations turned off (platform/base/Tuning.h).
inline const std::string NoFramePacer = "product, no frame pacer";
inline const std::string NoCatchUp = "product, no per-frame catch-up";
inline const std::string NoWatch = "product, no watch";
// The product writing its trace (--trace FILE).
inline const std::string Traced = "product, traced";

// Figures.
inline const std::string FullRun = "full run";
inline const Spread InputDelay("input delay", "events");
inline const std::string PauseMost = "lines after Pause: most", PauseTrials = "lines after Pause: trials";
inline const std::string StopMost = "lines after Stop: most", StopTrials = "lines after Stop: trials";

// The screen reader's rounds: asked of the bus daemon alone, of a bare client on the bus (the
// bus's own round trip), of each window while it is idle and during full runs.
inline const Spread ReaderDaemon("screen reader, the bus daemon alone", "rounds");
inline const Spread ReaderBus("screen reader, the bus's round trip", "rounds");
inline const Spread ReaderIdle("screen reader, idle", "rounds");
inline const Spread ReaderRun("screen reader, during a run", "rounds");
inline const std::string ReaderFullRun = "full run, a screen reader asking";
// The UI thread's longest piece of work (one event, handled from start to end) in a full run;
// while the screen reader asks, the median over a repetition's runs. And the share of the
// slowest 1 % of rounds during which the UI thread was busy with a piece longer than
// LongPieceMs: how many of the slow answers the window's own work held up.
inline const std::string LongestPiece = "UI thread's longest piece of work in a run";
inline const std::string ReaderLongestPiece = "UI thread's longest piece of work in a run, a screen reader asking";
inline const std::string SlowRoundsOnLongPieces = "slowest 1 % of rounds that met a long piece";
constexpr double LongPieceMs = 0.25;

// The UI thread's wake-ups and the process's processor time in a second with the product's
// window idle.
inline const std::string IdleWakeUps = "idle second: UI thread's wake-ups";
inline const std::string IdleCpu = "idle second: processor time";

// A full run at a pace of N changes a second, against the 5001 / N seconds it is due to take.
inline std::string Paced(int pace)
{
    return "paced run at " + std::to_string(pace) + " a second";
}
inline double PacedDueMs(int pace)
{
    return 1000.0 * RunLines / pace;
}

inline std::string PerLineCost(int length)
{
    return "per-line cost at " + std::to_string(length) + " lines";
}

// A paste by Ctrl+V into the empty list, from the benchmark's own clipboard: the UI thread's
// time for the key, in which the box takes the text and lays it out (or refuses it: the
// product takes at most TextBox::MaxPaste characters at once).
inline std::string Paste(int characters, bool unbroken)
{
    return "paste of " + std::to_string(characters) + " characters, " + (unbroken ? "unbroken" : "in words");
}
// The peer's paste of more than this in one unbroken line is left out: Qt's own box takes
// minutes for a million characters.
constexpr int PeerUnbrokenPasteAtMost = 100000;

inline std::string MemoryAfterRuns(int runs)
{
    return "resident memory after " + std::to_string(runs) + (runs == 1 ? " run" : " runs");
}
inline std::string MemoryAfterCycles(int cycles)
{
    return "resident memory after " + std::to_string(cycles) + " Pause-then-Stop cycles";
}
inline const std::string ThreadsBefore = "threads before";

// A full run with the trace on and off, and how large the trace of one run is; the growth of
// resident memory during the growth figure's long count, with the trace on and off.
inline const std::string TraceRun = "full run, the trace on and off";
inline const std::string TraceFile = "trace of a full run";
inline std::string TraceFileOfCount(int lines)
{
    return "trace of a count of " + std::to_string(lines) + " lines";
}
inline const std::string TraceMemory = "resident memory's growth during a long count, the trace on and off";
inline const std::string ThreadsLeftBehind = "runs and cycles that left a thread behind";
}  // namespace Name
