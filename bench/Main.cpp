// The benchmark: the sample's window against the same job written directly on Qt (the peer)
// and against what the job cannot do without (the floor), side by side in one run.
//
// Figures, each repeated and reported as median [smallest – largest] (Figures.cpp):
//   full run       Start click to end row, 5,001 lines; the floor is 5,001 bare round trips
//                  between two threads plus 5,001 bare appends to the same text box; the
//                  product again with each of its optimisations turned off (platform/base/Tuning.h);
//                  the UI thread's longest piece of work in a run
//   input delay    a posted key's wait for its handler during runs: median, p99, max
//   pause, stop    lines that land after a Pause or Stop click at a random moment
//   screen reader  a screen reader's questions over AT-SPI (the four buttons' states, every
//                  5 ms) during full runs and while idle: answer time median, p99, max; the
//                  same rounds asked of the bus daemon and of a bare client on the bus, the
//                  bus's own share; the UI thread's longest piece of work in those runs, and
//                  how many of the slowest answers met a long one
//   idle           a second with both windows idle: the UI thread's wake-ups, processor time
//   paced run      a full run at --pace N, against the 5001 / N s it is due to take
//   growth         cost per line as the list grows to 500,000 lines (our layer only)
//   memory         resident memory after 1, 10 and 100 runs and 100 Pause-then-Stop cycles,
//                  and threads left after each (our layer only)
//   paste          Ctrl+V of 100,000 (the most the product takes), 1,000,000 and 10,000,000
//                  characters into the empty list, one unbroken line and in words: the UI
//                  thread's time for it
//   trace          a full run with the trace on (--trace FILE) against one with it off, and
//                  the trace's size
//   trace memory   resident memory's growth during the growth figure's count with the trace
//                  on and off (our layer only)
// Within a figure the contenders take turns, in an order that rotates with each repetition,
// so that the machine's other work falls on all of them alike.
//
// A Qt process draws on one platform only. The benchmark runs on the platform it was started
// on (xcb under bench/run.sh) and starts a twin of itself on each further platform given with
// --platforms (offscreen by default), which it drives in lockstep (Twin.h). Qt switches its
// accessibility bridge on only at start-up, and with it on every change to a control costs
// more, so the screen-reader figure runs in a twin of its own on xcb, on a private session
// bus with the accessibility bus switched on (with-screen-reader.sh), where the screen reader
// (bench-reader, Reader.cpp) asks it; every other figure runs without it.
//
// Options, with their defaults:
//   --reps N         repetitions of the full run, input delay, Pause and Stop, screen reader,
//                    idle and trace figures (7)
//   --long-reps N    repetitions of the paced runs, growth, memory, paste and the trace's
//                    memory, the slow ones (5)
//   --trials N       Pause trials, and as many Stop trials, per contender and platform (100)
//   --lines N        the growth figure's count (500000)
//   --runs N         full runs, and as many Pause-then-Stop cycles, for memory (100)
//   --paces a,b      the paced runs' paces, changes a second (500,2000,5000)
//   --platforms a,b  this process's platform and the twins' (this one's, offscreen)
//   --figures a,b    only those figures: full-run, input-delay, pause-stop, screen-reader,
//                    idle, paced, memory, growth, paste, trace, trace-memory (all)
//   --json FILE      every value and target (bench-results.json beside the executable)
//   --table FILE     the README's table (bench-table.md beside the executable)
//   --plot FILE      the growth picture (performance.png beside the executable)
//   --smoke          a short run that shows the benchmark works and fails if any figure it
//                    measures has no value: one repetition of each figure, 2 trials, 5,000
//                    lines of growth, 10 runs, 50 screen-reader rounds instead of 500, pace
//                    5000 only, pastes of 100,000 characters only
//
// Its last line is the verdict: how many targets were met, and which were not. Exit code 0:
// every target met; 1: some not met or not measured (a smoke run: a figure without values);
// 2: the benchmark could not run or finish.

#include "Bench.h"
#include "Measure.h"
#include "Report.h"
#include "Targets.h"
#include "Twin.h"
#include "UiWork.h"

#include <QAccessible>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    Bench b(Parse(QCoreApplication::arguments()));
    if (b.options.twin)
        return TwinMain(b);

    const double loadBefore = LoadAverage();
    std::printf("benchmark on %s, %d cpus, Qt %s, load average %.1f\n", qPrintable(b.options.platforms.join(", ")),
                QThread::idealThreadCount(), qVersion(), loadBefore);
    std::vector<Figure> plan = Plan(b.options);
    std::vector<std::unique_ptr<Twin>> twins;
    for (qsizetype i = 1; i < b.options.platforms.size(); ++i)
        twins.push_back(std::make_unique<Twin>(b.options.platforms[i], b.options));
    std::unique_ptr<Twin> readerTwin;
    if (std::any_of(plan.begin(), plan.end(), [](const Figure& f) { return f.where == Figure::ReaderTwin; })) {
        if (b.platform == "xcb")
            readerTwin = std::make_unique<Twin>("xcb", b.options, true);
        else
            std::printf("screen-reader: left out, since it needs an X display (run under bench/run.sh)\n");
    }
    WarmUp(b);
    // Qt's accessibility bridge here would make every change to a control cost more; it is on
    // only if the session's accessibility bus was on when this process started.
    std::printf("accessibility bridge in this process: %s\n", QAccessible::isActive() ? "on" : "off");

    for (const Figure& f : plan)
        for (int rep = 0; rep < f.reps; ++rep) {
            if (f.where == Figure::ReaderTwin && !readerTwin)
                break;
            std::printf("%s %d/%d\n", f.id, rep + 1, f.reps);
            std::fflush(stdout);
            if (f.where == Figure::ReaderTwin) {
                readerTwin->Run(f, rep, b.results);
                continue;
            }
            // Here first in even repetitions, the twins first in odd ones.
            const auto twinsRun = [&] {
                if (f.where == Figure::Everywhere)
                    for (auto& twin : twins)
                        twin->Run(f, rep, b.results);
            };
            if (rep % 2)
                twinsRun();
            RunHere(b, f, rep);
            if (rep % 2 == 0)
                twinsRun();
        }
    const bool screenReader = bool(readerTwin);
    readerTwin.reset();
    twins.clear();

    const double loadAfter = LoadAverage();
    const std::vector<Target> targets = Targets(b.results, b.options);
    std::printf("\nload average (1 min) at the start %.1f, at the end %.1f, on %d cpus\n", loadBefore, loadAfter,
                QThread::idealThreadCount());
    PrintFigures(b.results, b.options);
    PrintTargets(targets, b.options);
    const std::string table = Markdown(b.results, b.options, targets);
    std::printf("\n%s", table.c_str());
    QFile tableFile(b.options.table);
    if (!tableFile.open(QIODevice::WriteOnly) || tableFile.write(table.c_str()) < 0)
        Fail(qPrintable("could not write " + b.options.table));
    DrawGrowth(b.results, b.options);
    if (!WriteJson(b.results, targets, b.options, {loadBefore, loadAfter}, b.options.json))
        Fail(qPrintable("could not write " + b.options.json));
    std::printf("figures: %s\ntable: %s\n", qPrintable(b.options.json), qPrintable(b.options.table));
    if (b.options.smoke) {
        // A smoke run's figures are too few to hold against the targets: it shows only that
        // the benchmark measures them all.
        const std::vector<std::string> missing = Missing(b.results, b.options, plan, screenReader);
        for (const std::string& m : missing)
            std::printf("FAIL: %s\n", m.c_str());
        if (!missing.empty())
            return 1;
        std::printf("every figure has its values\nverdict: none, a smoke run is not held against the targets\n");
        return 0;
    }
    // The exit code says whether every target was met: 0 if so, 1 if not.
    return PrintVerdict(targets, b.options) ? 0 : 1;
}
