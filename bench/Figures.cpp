// The measurements: each figure runs one repetition and records its values (Emit).

#include "Bench.h"

#include "Floor.h"
#include "Growth.h"
#include "InputProbe.h"
#include "Measure.h"
#include "UiWork.h"

#include "TextBox.h"
#include "Thread.h"
#include "ThreadProbe.h"
#include "Trace.h"
#include "Tuning.h"
#include "WorkerControl.h"

#include <QAccessible>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>


namespace {

// Lets the last frame of a measurement be painted, so that it is not counted in the next.
void Settle()
{
    RunFor(30);
}

// Records a distribution of milliseconds, measured in one repetition, as its four figures;
// `values` is not empty.
void RecordSpread(const Emit& record, const Spread& figure, const std::string& contender,
                  const std::vector<double>& values)
{
    record(figure.median, contender, "ms", Median(values));
    record(figure.p99, contender, "ms", Percentile(values, 0.99));
    record(figure.max, contender, "ms", *std::max_element(values.begin(), values.end()));
    record(figure.count, contender, "", double(values.size()));
}

// One full run of the product with one of its optimisations turned off.
double Without(Bench& b, const std::string& which)
{
    const auto off = [&](auto& setting, auto value) {
        const auto was = setting.load();
        setting = value;
        const double ms = b.product.FullRun();
        setting = was;
        return ms;
    };
    if (which == Name::NoFramePacer)
        return off(Tuning::PaceFrames, false);
    if (which == Name::NoCatchUp)
        return off(Tuning::CatchUpPerFrame, false);
    return off(Tuning::WatchBeforeSleep, std::chrono::microseconds(0));
}

// The full run, against the floor and the peer, and again with each of the product's
// optimisations turned off; the UI thread's longest piece of work in the product's and the
// peer's runs.
void FullRun(Bench& b, int rep, const Emit& record)
{
    const std::vector<std::string> order = {Name::Product,      Name::Peer,      Name::Floor,
                                            Name::NoFramePacer, Name::NoCatchUp, Name::NoWatch};
    for (const std::string& which : Rotated(order, rep)) {
        if (which == Name::Product || which == Name::Peer) {
            Contender& c = which == Name::Product ? static_cast<Contender&>(b.product) : b.peer;
            std::vector<Piece> pieces;
            record(Name::FullRun, which, "ms", c.FullRun(pieces));
            record(Name::LongestPiece, which, "ms", Longest(pieces));
        } else if (which == Name::Floor) {
            const double trips = RoundTrips(RunLines);
            const double appends = BareAppends(b.product.Edit(), RunLines);
            record(Name::FullRun, Name::Floor, "ms", trips + appends);
            record(Name::FullRun, Name::RoundTrips, "ms", trips);
            record(Name::FullRun, Name::BareAppends, "ms", appends);
            Settle();
            record(Name::FullRun, Name::LayerAppends, "ms", LayerAppends(RunLines));
        } else
            record(Name::FullRun, which, "ms", Without(b, which));
        Settle();
    }
}

// As many full runs as it takes to post 500 events during them, so that the p99 of one
// repetition rests on a few events rather than on the single slowest one.
void InputDelay(Bench& b, int rep, const Emit& record)
{
    constexpr std::size_t Events = 500;
    for (int which : Rotated<int>({0, 1}, rep)) {
        Contender& c = b.Get(which);
        InputProbe probe(c.Window());
        std::vector<double> delays;
        while (delays.size() < Events) {
            probe.Start();
            c.FullRun();
            const std::vector<double> run = probe.Stop();
            if (run.empty())
                Fail("no probe event arrived during a run");
            delays.insert(delays.end(), run.begin(), run.end());
        }
        RecordSpread(record, Name::InputDelay, c.Name(), delays);
        Settle();
    }
}

// One trial: Start, a wait of delayMs, then Pause (or Stop). Returns the lines that landed
// after the click, or -1 if the run was over before the click came.
int LinesAfterClick(Contender& c, bool pause, double delayMs)
{
    c.Edit()->clear();
    c.PressStart();
    RunFor(delayMs);
    if (!c.Active() || c.LineCount() >= RunLines) {
        RunUntil([&] { return !c.Active(); }, "a run did not end");
        return -1;
    }
    const int before = c.LineCount();
    if (pause) {
        c.PressPause();
        RunUntil([&] { return c.Held() || !c.Active(); }, "a paused worker was never held");
    } else {
        c.PressStop();
        RunUntil([&] { return !c.Active(); }, "a stopped worker did not end");
    }
    const int after = c.LineCount();
    if (after > 0 && c.LastLine() != QString::number(after - 1))
        Fail("the lines were not 0, 1, 2 ... after a Pause or Stop");
    if (pause) {
        c.PressStop();
        RunUntil([&] { return !c.Active(); }, "a paused worker did not end on Stop");
    }
    return after - before;
}

void PauseAndStop(Bench& b, int rep, const Emit& record)
{
    const int trials = (b.options.trials + b.options.reps - 1) / b.options.reps;  // this repetition's share
    for (int which : Rotated<int>({0, 1}, rep)) {
        Contender& c = b.Get(which);
        // Random moments within the first four fifths of a run of the product, the shorter
        // run, for both contenders alike.
        const double run = Median(b.results.Values(Name::FullRun, b.platform, Name::Product));
        std::uniform_real_distribution<double> moment(0, 0.8 * (std::isnan(run) ? 100 : run));
        for (bool pause : {true, false}) {
            int most = 0, done = 0;
            while (done < trials) {
                const int after = LinesAfterClick(c, pause, moment(b.random));
                if (after < 0)
                    continue;
                most = std::max(most, after);
                ++done;
            }
            record(pause ? Name::PauseMost : Name::StopMost, c.Name(), "lines", most);
            record(pause ? Name::PauseTrials : Name::StopTrials, c.Name(), "", done);
        }
        Settle();
    }
}

// The share of the slowest 1 % of rounds during which the UI thread was busy with a piece of
// work longer than Name::LongPieceMs, in %.
double SlowRoundsOnLongPieces(const ReaderProbe::Rounds& rounds, const std::vector<Piece>& pieces)
{
    const double slow = Percentile(rounds.ms, 0.99);
    int slowRounds = 0, onLongPieces = 0;
    for (std::size_t i = 0; i < rounds.ms.size(); ++i) {
        if (rounds.ms[i] < slow)
            continue;
        ++slowRounds;
        const Clock::time_point from = rounds.at[i];
        const Clock::time_point to = from + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double, std::milli>(rounds.ms[i]));
        onLongPieces += std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) {
            const Clock::time_point end = p.start + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double, std::milli>(p.ms));
            return p.ms > Name::LongPieceMs && p.start < to && end > from;
        });
    }
    return slowRounds ? 100.0 * onLongPieces / slowRounds : NAN;
}

// A screen reader's questions: the same rounds asked of the bus daemon and of a bare client on
// the bus (what the bus costs by itself), then of each window while it is idle and during full
// runs, 500 rounds of each, so that the p99 of one repetition rests on a few rounds rather
// than on the single slowest one. The machine's other work comes and goes within seconds, so
// the windows take turns in short stretches rather than one after the other: the one with
// fewer rounds so far goes next, 100 ms of asking while idle, or one full run. During the runs
// the UI thread's pieces of work are noted, to find which of them the slowest rounds met.
// Runs in the screen-reader twin.
void ScreenReader(Bench& b, int rep, const Emit& record)
{
    const std::size_t rounds = std::size_t(b.options.rounds);
    constexpr double StretchMs = 100;  // of asking an idle window or the bus alone
    if (!QAccessible::isActive())
        Fail("the screen-reader twin's accessibility bridge is off");
    if (!b.reader)
        b.reader = std::make_unique<ReaderProbe>(QStringList{b.product.Title(), b.peer.Title()});
    const auto summary = [&](const Spread& figure, const std::string& contender, const std::vector<double>& v) {
        if (v.empty())
            Fail(("no answer came for " + figure.median).c_str());
        RecordSpread(record, figure, contender, v);
    };
    const auto add = [](ReaderProbe::Rounds& to, const ReaderProbe::Rounds& more) {
        to.ms.insert(to.ms.end(), more.ms.begin(), more.ms.end());
        to.at.insert(to.at.end(), more.at.begin(), more.at.end());
    };

    for (const auto& [target, figure] : {std::pair{"daemon", &Name::ReaderDaemon}, std::pair{"bus", &Name::ReaderBus}}) {
        ReaderProbe::Rounds alone;
        while (alone.ms.size() < rounds) {
            b.reader->Start(target);
            RunFor(StretchMs);
            add(alone, b.reader->Stop());
        }
        summary(*figure, Name::Floor, alone.ms);
    }

    // Which window goes next: the one with fewer rounds, and in a tie the repetition's first.
    const std::vector<int> order = Rotated<int>({0, 1}, rep);
    const auto next = [&](const ReaderProbe::Rounds (&answers)[2]) {
        const int first = order[0], second = order[1];
        if (answers[first].ms.size() >= rounds)
            return second;
        if (answers[second].ms.size() >= rounds)
            return first;
        return answers[second].ms.size() < answers[first].ms.size() ? second : first;
    };
    ReaderProbe::Rounds idle[2], during[2];
    std::vector<Piece> pieces[2];
    std::vector<double> runs[2], longest[2];
    while (idle[0].ms.size() < rounds || idle[1].ms.size() < rounds) {
        const int which = next(idle);
        Contender& c = b.Get(which);
        b.reader->Start(c.Title());
        RunFor(StretchMs);
        const ReaderProbe::Rounds asked = b.reader->Stop();
        if (asked.flags != "1000")
            Fail(qPrintable(QString("the screen reader read the idle buttons of %1 as %2, not 1000")
                                .arg(QString::fromStdString(c.Name()), asked.flags)));
        add(idle[which], asked);
    }
    while (during[0].ms.size() < rounds || during[1].ms.size() < rounds) {
        const int which = next(during);
        Contender& c = b.Get(which);
        b.reader->Start(c.Title());
        std::vector<Piece> run;
        runs[which].push_back(c.FullRun(run));
        add(during[which], b.reader->Stop());
        longest[which].push_back(Longest(run));
        pieces[which].insert(pieces[which].end(), run.begin(), run.end());
        Settle();
    }
    for (int which : order) {
        const std::string& name = b.Get(which).Name();
        summary(Name::ReaderIdle, name, idle[which].ms);
        summary(Name::ReaderRun, name, during[which].ms);
        record(Name::ReaderFullRun, name, "ms", Median(runs[which]));
        record(Name::ReaderLongestPiece, name, "ms", Median(longest[which]));
        record(Name::SlowRoundsOnLongPieces, name, "%", SlowRoundsOnLongPieces(during[which], pieces[which]));
    }
}

// A second of the event loop with the product's window idle and the peer's hidden: how often
// the UI thread woke, beyond the one timer that ends the second, and the processor time the
// whole process took. (A text box with the focus blinks its cursor, two wake-ups a second;
// after a run the product's focus rests on the form.)
void Idle(Bench& b, int, const Emit& record)
{
    b.peer.Window()->hide();
    RunFor(300);
    QEventLoop loop;
    QTimer::singleShot(1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    const long sleeps = ThreadSleeps();
    const double cpu = ProcessorMs();
    loop.exec();
    record(Name::IdleWakeUps, Name::Product, "", double(ThreadSleeps() - sleeps - 1));
    record(Name::IdleCpu, Name::Product, "ms", ProcessorMs() - cpu);
    b.peer.Show();
}

// Full runs at each pace, as --pace N sets it; each is due to take 5001 / N seconds.
void PacedRun(Bench& b, int, const Emit& record)
{
    for (int pace : b.options.paces) {
        WorkerControl::SetPace(std::chrono::nanoseconds(1'000'000'000LL / pace));
        const double ms = b.product.FullRun(int(2 * Name::PacedDueMs(pace)) + 60000);
        WorkerControl::SetPace(std::chrono::nanoseconds(0));
        record(Name::Paced(pace), Name::Product, "ms", ms);
        Settle();
    }
}

void Growth(Bench& b, int, const Emit& record)
{
    const std::vector<int> lengths = GrowthLengths(b.options.lines);
    const std::vector<double> costs = PerLineCosts(b.options.lines, lengths);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        record(Name::PerLineCost(lengths[i]), Name::Product, "µs", costs[i]);
    b.product.Edit()->clear();
    Settle();
}

// Pastes of each size, one unbroken line and words of eight characters, into each window's
// empty list. The product's refusal of a paste too large is not shown in its error box here.
void Paste(Bench& b, int rep, const Emit& record)
{
    auto* box = static_cast<TextBox*>(b.product.Edit());
    const auto refused = std::exchange(box->OnPasteRefused, {});
    for (bool unbroken : {true, false})
        for (int size : PasteSizes(b.options)) {
            QString text(size, QChar('a'));
            for (int i = 0; i < size; ++i)
                text[i] = !unbroken && i % 8 == 7 ? QChar(' ') : QChar('a' + i % 26);
            QGuiApplication::clipboard()->setText(text);
            for (const std::string& which : Rotated(std::vector<std::string>{Name::Product, Name::Peer}, rep)) {
                if (which == Name::Peer && unbroken && size > Name::PeerUnbrokenPasteAtMost)
                    continue;
                QPlainTextEdit* edit = b.Get(which == Name::Product ? 0 : 1).Edit();
                edit->clear();
                edit->setFocus();
                Settle();
                const Clock::time_point start = Clock::now();
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                record(Name::Paste(size, unbroken), which, "ms", MillisecondsSince(start));
                edit->clear();
                Settle();
            }
        }
    QGuiApplication::clipboard()->clear();
    box->OnPasteRefused = refused;
}

double MiB(long kib)
{
    return double(kib) / 1024;
}

// One sequence: full runs, then as many Pause-then-Stop cycles, with resident memory noted
// after 1, 10 and all of the runs and after the cycles, and the layer's running workers
// counted after each run and cycle (the process's threads only noted: the toolkit starts and
// ends threads of its own). Each repetition goes on from where the last one left the process.
void Memory(Bench& b, int, const Emit& record)
{
    const int threads = ThreadCount();
    int leftBehind = 0;
    record(Name::ThreadsBefore, Name::Product, "", threads);
    for (int run = 1; run <= b.options.runs; ++run) {
        b.product.FullRun();
        leftBehind += ThreadProbe::RunningCount() != 0;
        if (run == 1 || run == 10 || run == b.options.runs)
            record(Name::MemoryAfterRuns(run), Name::Product, "MiB", MiB(ResidentKiB()));
    }
    for (int cycle = 1; cycle <= b.options.runs; ++cycle) {
        b.product.Edit()->clear();
        b.product.PressStart();
        RunUntil([&] { return b.product.LineCount() >= 10; }, "a run wrote no lines");
        b.product.PressPause();
        RunUntil([&] { return b.product.Held(); }, "a paused worker was never held");
        b.product.PressStop();
        RunUntil([&] { return !b.product.Active(); }, "a paused worker did not end on Stop");
        leftBehind += ThreadProbe::RunningCount() != 0;
    }
    record(Name::MemoryAfterCycles(b.options.runs), Name::Product, "MiB", MiB(ResidentKiB()));
    record(Name::ThreadsLeftBehind, Name::Product, "", leftBehind);
    Settle();
}

// The trace, as --trace FILE writes it, into a file of a new folder that goes with it.
class TraceFile {
public:
    TraceFile()
    {
        const std::string failure = Trace::Open(Path(), "thread-sample-bench");
        if (!failure.empty())
            Fail(("could not write a trace into " + Path() + ": " + failure).c_str());
    }
    ~TraceFile() { Trace::Close(); }

    // Closes the trace; its size in MiB.
    double Close()
    {
        Trace::Close();
        return double(QFileInfo(QString::fromStdString(Path())).size()) / (1024 * 1024);
    }

private:
    std::string Path() const { return dir_.filePath("trace.json").toStdString(); }
    QTemporaryDir dir_;
};

// A full run with the trace on, against one with it off, in the same repetition; and the size
// of the one run's trace.
void TraceRun(Bench& b, int rep, const Emit& record)
{
    for (const bool on : Rotated<bool>({false, true}, rep)) {
        if (!on) {
            record(Name::TraceRun, Name::Product, "ms", b.product.FullRun());
        } else {
            TraceFile trace;
            record(Name::TraceRun, Name::Traced, "ms", b.product.FullRun());
            record(Name::TraceFile, Name::Traced, "MiB", trace.Close());
        }
        Settle();
    }
}

// The growth figure's long count with the trace on and off: how much more resident memory the
// process took at most than before it. The trace is written as the count goes, not gathered.
void TraceMemory(Bench& b, int rep, const Emit& record)
{
    for (const bool on : Rotated<bool>({false, true}, rep)) {
        const long before = ResidentKiB();
        std::optional<TraceFile> trace;
        if (on)
            trace.emplace();
        const long most = MostResidentDuringCount(b.options.lines);
        if (on)
            record(Name::TraceFileOfCount(b.options.lines), Name::Traced, "MiB", trace->Close());
        record(Name::TraceMemory, on ? Name::Traced : Name::Product, "MiB", MiB(most - before));
        b.product.Edit()->clear();
        Settle();
    }
}

}  // namespace

Bench::Bench(Options o) : options(std::move(o)), platform(QGuiApplication::platformName().toStdString()) {}

std::vector<int> GrowthLengths(int lines)
{
    std::vector<int> lengths;
    for (int decade = 1000; decade <= lines; decade *= 10)
        for (int step : {1, 2, 5})
            if (decade * step <= lines)
                lengths.push_back(decade * step);
    if (lengths.back() != lines)
        lengths.push_back(lines);
    return lengths;
}

std::vector<int> PasteSizes(const Options& o)
{
    if (o.smoke)
        return {int(TextBox::MaxPaste)};
    return {int(TextBox::MaxPaste), 1000000, 10000000};
}

std::vector<Figure> Plan(const Options& o)
{
    std::vector<Figure> plan = {
        {"full-run", Figure::Everywhere, o.reps, FullRun},
        {"input-delay", Figure::Everywhere, o.reps, InputDelay},
        {"pause-stop", Figure::Everywhere, o.reps, PauseAndStop},
        {"screen-reader", Figure::ReaderTwin, o.reps, ScreenReader},
        {"idle", Figure::Everywhere, o.reps, Idle},
        {"paced", Figure::Everywhere, o.longReps, PacedRun},
        {"memory", Figure::HereOnly, o.longReps, Memory},
        {"growth", Figure::HereOnly, o.longReps, Growth},
        {"paste", Figure::HereOnly, o.longReps, Paste},
        {"trace", Figure::Everywhere, o.reps, TraceRun},
        {"trace-memory", Figure::HereOnly, o.longReps, TraceMemory},
    };
    for (const QString& id : o.figures)
        if (std::none_of(plan.begin(), plan.end(), [&](const Figure& f) { return id == f.id; }))
            Fail(qPrintable("--figures: there is no figure " + id));
    if (!o.figures.isEmpty())
        std::erase_if(plan, [&](const Figure& f) { return !o.figures.contains(f.id); });
    return plan;
}

void RunHere(Bench& b, const Figure& f, int rep, const std::function<void(const Sample&)>& also)
{
    f.run(b, rep, [&](const std::string& figure, const std::string& contender, const std::string& unit, double value) {
        Sample s{figure, b.platform, contender, unit, rep, value};
        b.results.Add(s);
        if (also)
            also(s);
    });
}

void WarmUp(Bench& b)
{
    b.product.FullRun();
    b.peer.FullRun();
    BareAppends(b.product.Edit(), RunLines);
    Settle();
}
