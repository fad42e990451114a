// The benchmark: the sample's window against the same job written directly on Qt (the peer)
// and against what the job cannot do without (the floor), side by side in one run.
//
// Figures, each repeated and reported as median [smallest – largest]:
//   full run       Start click to end row, 5,001 lines; the floor is 5,001 bare round trips
//                  between two threads plus 5,001 bare appends to the same text box
//   input delay    a posted key's wait for its handler during runs: median, p99, max
//   pause, stop    lines that land after a Pause or Stop click at a random moment
//   screen reader  a screen reader's questions over AT-SPI (the four buttons' states, every
//                  5 ms) during full runs and while idle: answer time median, p99, max; and
//                  the same rounds asked of the bus daemon alone, the reader's own share
//   paced run      a full run at --pace N, against the 5001 / N s it must take at least
//   growth         cost per line as the list grows to 500,000 lines (our layer only)
//   memory         resident memory after 1, 10 and 100 runs and 100 Pause-then-Stop cycles,
//                  and threads left after each (our layer only)
// Within a figure the contenders take turns, in an order that rotates with each repetition,
// so that the machine's other work falls on all of them alike.
//
// A Qt process draws on one platform only. The benchmark runs on the platform it was started
// on (xcb under bench/run.sh) and starts a twin of itself on each further platform given with
// --platforms (offscreen by default), which it drives in lockstep: each repetition of a figure
// runs here and in the twin in turn, and the twin's values come back over a pipe. Qt switches
// its accessibility bridge on only at start-up, and with it on every change to a control
// costs more, so the screen-reader figure runs in a twin of its own on xcb, on a private
// session bus with the accessibility bus switched on (with-screen-reader.sh), where the
// screen reader (bench-reader, Reader.cpp) asks it; every other figure runs without it.
//
// Options, with their defaults:
//   --reps N         repetitions of the full run, input delay, Pause and Stop and screen
//                    reader figures (7)
//   --long-reps N    repetitions of the paced runs, growth and memory, the slow ones (5)
//   --trials N       Pause trials, and as many Stop trials, per contender and platform (100)
//   --lines N        the growth figure's count (500000)
//   --runs N         full runs, and as many Pause-then-Stop cycles, for memory (100)
//   --paces a,b      the paced runs' paces, changes a second (500,5000)
//   --platforms a,b  this process's platform and the twins' (this one's, offscreen)
//   --figures a,b    only those figures: full-run, input-delay, pause-stop, screen-reader,
//                    paced, memory, growth (all)
//   --json FILE      every value and target (bench-results.json beside the executable)
//   --table FILE     the README's table (bench-table.md beside the executable)
//   --plot FILE      the growth picture (performance.png beside the executable)
//   --smoke          a short run that only shows the benchmark works: one repetition of each
//                    figure, 2 trials, 5,000 lines of growth, 10 runs, 50 screen-reader rounds
//                    instead of 500, pace 5000 only

#include "Contenders.h"
#include "Floor.h"
#include "Growth.h"
#include "InputProbe.h"
#include "Measure.h"
#include "Plot.h"
#include "ReaderProbe.h"
#include "Results.h"

#include "Thread.h"
#include "UiThread.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int RunLines = 5001;  // 0 to 5000

// A run at a pace of N changes a second, and the least it can take: 5001 / N seconds.
std::string PacedFigure(int pace)
{
    return "paced run at " + std::to_string(pace) + " a second";
}

double PacedFloorMs(int pace)
{
    return 1000.0 * RunLines / pace;
}

struct Options {
    int reps = 7;           // the quick figures
    int longReps = 5;       // paced runs, growth and memory
    int trials = 100;       // Pause trials, and as many Stop trials, per contender and platform
    int lines = 500000;     // the growth count
    int runs = 100;         // full runs, then as many Pause-then-Stop cycles, for memory
    int rounds = 500;       // a screen reader's rounds of questions during runs, per repetition
    std::vector<int> paces = {500, 5000};
    QStringList platforms;  // the first is this process's own
    QStringList figures;    // to run only some of the figures, by their ids
    QString json, table, plot;
    bool twin = false;      // this process is a twin driven over its standard input
    QStringList forwarded;  // the options a twin is started with
};

Options Parse(const QStringList& args)
{
    Options o;
    o.platforms = {QGuiApplication::platformName(), "offscreen"};
    const QString beside = QCoreApplication::applicationDirPath() + "/";
    o.json = beside + "bench-results.json";
    o.table = beside + "bench-table.md";
    o.plot = beside + "performance.png";
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto next = [&] {
            if (i + 1 >= args.size())
                Fail(qPrintable(a + " needs a value"));
            return args[++i];
        };
        const auto number = [&] { return std::max(1, next().toInt()); };
        if (a == "--reps")
            o.reps = number(), o.forwarded << a << QString::number(o.reps);
        else if (a == "--long-reps")
            o.longReps = number(), o.forwarded << a << QString::number(o.longReps);
        else if (a == "--paces") {
            const QString list = next();
            o.paces.clear();
            for (const QString& pace : list.split(',', Qt::SkipEmptyParts)) {
                if (pace.toInt() < 1)
                    Fail(qPrintable("--paces takes changes a second from 1 up, not " + pace));
                o.paces.push_back(pace.toInt());
            }
            if (o.paces.empty())
                Fail("--paces needs at least one pace");
            o.forwarded << a << list;
        } else if (a == "--trials")
            o.trials = number(), o.forwarded << a << QString::number(o.trials);
        else if (a == "--lines")
            o.lines = std::max(5000, number());
        else if (a == "--runs")
            o.runs = std::max(10, number());
        else if (a == "--platforms")
            o.platforms = next().split(',', Qt::SkipEmptyParts);
        else if (a == "--figures")
            o.figures = next().split(',', Qt::SkipEmptyParts);
        else if (a == "--json")
            o.json = next();
        else if (a == "--table")
            o.table = next();
        else if (a == "--plot")
            o.plot = next();
        else if (a == "--twin")
            o.twin = true;
        else if (a == "--smoke") {
            o.reps = 1, o.longReps = 1, o.trials = 2, o.lines = 5000, o.runs = 10, o.rounds = 50, o.paces = {5000};
            o.forwarded << "--smoke";
        } else
            Fail(qPrintable("unknown option " + a));
    }
    if (o.platforms.isEmpty() || o.platforms[0] != QGuiApplication::platformName())
        o.platforms.prepend(QGuiApplication::platformName());
    o.platforms.removeDuplicates();
    return o;
}

// Contenders take turns in an order that moves on by one with each repetition.
template <class T>
std::vector<T> Rotated(std::vector<T> items, int rep)
{
    std::rotate(items.begin(), items.begin() + rep % int(items.size()), items.end());
    return items;
}

// Lets the last frame of a measurement be painted, so that it is not counted in the next.
void Settle()
{
    RunFor(30);
}

using Emit = std::function<void(const std::string& figure, const std::string& contender,
                                const std::string& unit, double value)>;

// Both windows and what this process has measured so far.
struct Bench {
    explicit Bench(Options o) : options(std::move(o)), platform(QGuiApplication::platformName().toStdString()) {}

    Options options;
    std::string platform;
    Product product;
    Peer peer;
    std::unique_ptr<ReaderProbe> reader;  // the screen-reader twin's, from its first use on
    Results results;  // this platform's own values
    std::minstd_rand random{std::random_device{}()};

    Contender& Get(int which) { return which == 0 ? static_cast<Contender&>(product) : peer; }
};

// ---- The figures. Each runs one repetition and emits its values.

void FullRun(Bench& b, int rep, const Emit& record)
{
    for (int which : Rotated<int>({0, 1, 2}, rep)) {
        if (which < 2) {
            Contender& c = b.Get(which);
            record("full run", c.Name(), "ms", c.FullRun());
        } else {
            const double trips = RoundTrips(RunLines);
            const double appends = BareAppends(b.product.Edit(), RunLines);
            record("full run", "floor", "ms", trips + appends);
            record("full run", "floor: round trips", "ms", trips);
            record("full run", "floor: bare appends", "ms", appends);
            Settle();
            record("full run", "floor: our bare appends", "ms", LayerAppends(RunLines));
        }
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
        record("input delay: median", c.Name(), "ms", Median(delays));
        record("input delay: p99", c.Name(), "ms", Percentile(delays, 0.99));
        record("input delay: max", c.Name(), "ms", *std::max_element(delays.begin(), delays.end()));
        record("input delay: events", c.Name(), "", double(delays.size()));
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
        const double run = Median(b.results.Values("full run", b.platform, "product"));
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
            const std::string figure = pause ? "lines after Pause" : "lines after Stop";
            record(figure + ": most", c.Name(), "lines", most);
            record(figure + ": trials", c.Name(), "", done);
        }
        Settle();
    }
}

// A screen reader's questions: the same rounds asked of the bus daemon alone (what the reader
// and the bus cost by themselves), then of each window while it is idle and during full runs,
// 500 rounds of each, so that the p99 of one repetition rests on a few rounds rather than on
// the single slowest one. The machine's other work comes and goes within seconds, so the
// windows take turns in short stretches rather than one after the other: the one with fewer
// rounds so far goes next, 100 ms of asking while idle, or one full run. Runs in the
// screen-reader twin.
void ScreenReader(Bench& b, int rep, const Emit& record)
{
    const std::size_t rounds = std::size_t(b.options.rounds);
    constexpr double StretchMs = 100;  // of asking an idle window or the bus daemon
    if (!QAccessible::isActive())
        Fail("the screen-reader twin's accessibility bridge is off");
    if (!b.reader)
        b.reader = std::make_unique<ReaderProbe>(QStringList{b.product.Title(), b.peer.Title()});
    const auto summary = [&](const std::string& figure, const std::string& contender, const std::vector<double>& v) {
        if (v.empty())
            Fail(("no answer came for " + figure).c_str());
        record(figure + ": median", contender, "ms", Median(v));
        record(figure + ": p99", contender, "ms", Percentile(v, 0.99));
        record(figure + ": max", contender, "ms", *std::max_element(v.begin(), v.end()));
        record(figure + ": rounds", contender, "", double(v.size()));
    };
    const auto add = [](std::vector<double>& to, const std::vector<double>& more) {
        to.insert(to.end(), more.begin(), more.end());
    };

    std::vector<double> bus;
    while (bus.size() < rounds) {
        b.reader->Start("bus");
        RunFor(StretchMs);
        add(bus, b.reader->Stop());
    }
    summary("screen reader, the bus alone", "floor", bus);

    // Which window goes next: the one with fewer rounds, and in a tie the repetition's first.
    const std::vector<int> order = Rotated<int>({0, 1}, rep);
    const auto next = [&](const std::vector<double> (&answers)[2]) {
        const int first = order[0], second = order[1];
        if (answers[first].size() >= rounds)
            return second;
        if (answers[second].size() >= rounds)
            return first;
        return answers[second].size() < answers[first].size() ? second : first;
    };
    std::vector<double> idle[2], during[2], runs[2];
    while (idle[0].size() < rounds || idle[1].size() < rounds) {
        const int which = next(idle);
        Contender& c = b.Get(which);
        QString flags;
        b.reader->Start(c.Title());
        RunFor(StretchMs);
        add(idle[which], b.reader->Stop(&flags));
        if (flags != "1000")
            Fail(qPrintable(QString("the screen reader read the idle buttons of %1 as %2, not 1000").arg(c.Name(), flags)));
    }
    while (during[0].size() < rounds || during[1].size() < rounds) {
        const int which = next(during);
        Contender& c = b.Get(which);
        b.reader->Start(c.Title());
        runs[which].push_back(c.FullRun());
        add(during[which], b.reader->Stop());
        Settle();
    }
    for (int which : order) {
        const char* name = b.Get(which).Name();
        summary("screen reader, idle", name, idle[which]);
        summary("screen reader, during a run", name, during[which]);
        record("full run, a screen reader asking", name, "ms", Median(runs[which]));
    }
}

// Full runs at each pace, as --pace N sets it. 5,001 lines take at least 5001 / N seconds.
void PacedRun(Bench& b, int, const Emit& record)
{
    for (int pace : b.options.paces) {
        UiThread::SetPace(std::chrono::nanoseconds(1'000'000'000LL / pace));
        const double ms = b.product.FullRun(int(2e6 * RunLines / pace) + 60000);
        UiThread::SetPace(std::chrono::nanoseconds(0));
        record(PacedFigure(pace), "product", "ms", ms);
        Settle();
    }
}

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

void Growth(Bench& b, int, const Emit& record)
{
    const std::vector<int> lengths = GrowthLengths(b.options.lines);
    const std::vector<double> costs = PerLineCosts(b.options.lines, lengths);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        record("per-line cost at " + std::to_string(lengths[i]) + " lines", "product", "µs", costs[i]);
    b.product.Edit()->clear();
    Settle();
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
    record("threads before", "product", "", threads);
    for (int run = 1; run <= b.options.runs; ++run) {
        b.product.FullRun();
        leftBehind += TThread::RunningCount() != 0;
        if (run == 1 || run == 10 || run == b.options.runs)
            record("resident memory after " + std::to_string(run) + (run == 1 ? " run" : " runs"), "product", "MiB",
                   MiB(ResidentKiB()));
    }
    for (int cycle = 1; cycle <= b.options.runs; ++cycle) {
        b.product.Edit()->clear();
        b.product.PressStart();
        RunUntil([&] { return b.product.LineCount() >= 10; }, "a run wrote no lines");
        b.product.PressPause();
        RunUntil([&] { return b.product.Held(); }, "a paused worker was never held");
        b.product.PressStop();
        RunUntil([&] { return !b.product.Active(); }, "a paused worker did not end on Stop");
        leftBehind += TThread::RunningCount() != 0;
    }
    record("resident memory after " + std::to_string(b.options.runs) + " Pause-then-Stop cycles", "product", "MiB",
           MiB(ResidentKiB()));
    record("runs and cycles that left a thread behind", "product", "", leftBehind);
    Settle();
}

struct Figure {
    enum Where { Everywhere, HereOnly, ReaderTwin };
    const char* id;
    Where where;  // here and in the platform twins, here only, or in the screen-reader twin
    int reps;
    void (*run)(Bench&, int rep, const Emit&);
};

std::vector<Figure> Plan(const Options& o)
{
    std::vector<Figure> plan = {
        {"full-run", Figure::Everywhere, o.reps, FullRun},
        {"input-delay", Figure::Everywhere, o.reps, InputDelay},
        {"pause-stop", Figure::Everywhere, o.reps, PauseAndStop},
        {"screen-reader", Figure::ReaderTwin, o.reps, ScreenReader},
        {"paced", Figure::Everywhere, o.longReps, PacedRun},
        {"memory", Figure::HereOnly, o.longReps, Memory},
        {"growth", Figure::HereOnly, o.longReps, Growth},
    };
    if (!o.figures.isEmpty())
        std::erase_if(plan, [&](const Figure& f) { return !o.figures.contains(f.id); });
    return plan;
}

// Runs one repetition of a figure in this process, keeping the values and handing each on.
void RunHere(Bench& b, const Figure& f, int rep, const std::function<void(const Sample&)>& also = {})
{
    f.run(b, rep, [&](const std::string& figure, const std::string& contender, const std::string& unit, double value) {
        Sample s{figure, b.platform, contender, unit, rep, value};
        b.results.Add(s);
        if (also)
            also(s);
    });
}

// Warms the caches (fonts, glyphs, the allocator) before anything is counted.
void WarmUp(Bench& b)
{
    b.product.FullRun();
    b.peer.FullRun();
    BareAppends(b.product.Edit(), RunLines);
    Settle();
}

// ---- The twin: the same benchmark on another platform, in a process of its own.

class Twin {
public:
    // A twin on a platform; the screen-reader twin runs on xcb with a screen reader's
    // accessibility bus, on a session bus of its own.
    Twin(const QString& platform, const Options& o, bool screenReader = false)
        : platform_(platform.toStdString()), name_(screenReader ? "the screen-reader twin" : "the twin on " + platform_)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString self = QCoreApplication::applicationFilePath();
        const QStringList args = QStringList{"--twin"} + o.forwarded;
        if (screenReader)
            process_.start(QCoreApplication::applicationDirPath() + "/with-screen-reader.sh", QStringList{self} + args);
        else
            process_.start(self, args);
        if (ReadLine() != "ready")
            Fail((name_ + " did not start").c_str());
    }

    ~Twin()
    {
        process_.write("quit\n");
        process_.waitForFinished(10000);
    }

    void Run(const Figure& f, int rep, Results& into)
    {
        process_.write(QByteArray("run ") + f.id + ' ' + QByteArray::number(rep) + '\n');
        for (QByteArray line; (line = ReadLine()) != "done";) {
            const QList<QByteArray> field = line.split('\t');
            if (field.size() != 5 || field[0] != "sample")
                Fail(("the twin said: " + line).constData());
            into.Add({field[1].toStdString(), platform_, field[2].toStdString(), field[3].toStdString(), rep,
                      field[4].toDouble()});
        }
    }

private:
    QByteArray ReadLine()
    {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(3600 * 1000))
                Fail((name_ + " stopped answering").c_str());
        return process_.readLine().trimmed();
    }

    std::string platform_, name_;
    QProcess process_;
};

int TwinMain(Bench& b)
{
    std::cout.precision(10);
    WarmUp(b);
    std::cout << "ready" << std::endl;
    const std::vector<Figure> plan = Plan(b.options);
    for (std::string command; std::getline(std::cin, command) && command != "quit";) {
        char id[64] = {};
        int rep = 0;
        if (std::sscanf(command.c_str(), "run %63s %d", id, &rep) != 2)
            Fail(("unknown command " + command).c_str());
        const auto f = std::find_if(plan.begin(), plan.end(), [&](const Figure& f) { return f.id == std::string(id); });
        if (f == plan.end())
            Fail(("unknown figure " + std::string(id)).c_str());
        RunHere(b, *f, rep, [](const Sample& s) {
            std::cout << "sample\t" << s.figure << '\t' << s.contender << '\t' << s.unit << '\t' << s.value << '\n';
        });
        std::cout << "done" << std::endl;
    }
    return 0;
}

// ---- The report.

struct Target {
    enum Compare { AtMost, Exactly, AtLeast };
    std::string name, platform;
    double value, limit;
    Compare compare;
    bool Met() const
    {
        return compare == AtMost ? value <= limit : compare == Exactly ? value == limit : value >= limit;
    }
    const char* Sign(bool ascii) const
    {
        return compare == AtMost ? (ascii ? "<=" : "≤") : compare == Exactly ? "=" : (ascii ? ">=" : "≥");
    }
};

// The median over the repetitions of a / b, each pair taken from the same repetition.
double PairedRatio(const Results& r, const std::string& platform, const std::string& figure, const std::string& a,
                   const std::string& b, const std::string& figureB = "")
{
    std::vector<double> ratios;
    for (const Sample& s : r.Samples())
        if (s.figure == figure && s.platform == platform && s.contender == a) {
            const double other = r.Value(figureB.empty() ? figure : figureB, platform, b, s.rep);
            if (!std::isnan(other) && other > 0)
                ratios.push_back(s.value / other);
        }
    return Median(ratios);
}

double Most(const Results& r, const std::string& figure, const std::string& platform, const std::string& contender)
{
    const std::vector<double> v = r.Values(figure, platform, contender);
    return v.empty() ? NAN : *std::max_element(v.begin(), v.end());
}

// The median over the repetitions of a run's time at a pace, against 5001 / N seconds.
double PacedRatio(const Results& r, const std::string& platform, int pace)
{
    std::vector<double> ratios;
    for (double ms : r.Values(PacedFigure(pace), platform, "product"))
        ratios.push_back(ms / PacedFloorMs(pace));
    return Median(ratios);
}

std::vector<Target> Targets(const Results& r, const Options& o)
{
    std::vector<Target> t;
    for (const QString& p : o.platforms) {
        const std::string platform = p.toStdString();
        t.push_back({"full run ÷ peer", platform, PairedRatio(r, platform, "full run", "product", "peer"), 0.6,
                     Target::AtMost});
        t.push_back({"full run ÷ floor", platform, PairedRatio(r, platform, "full run", "product", "floor"), 2.5,
                     Target::AtMost});
        t.push_back({"input delay p99, worst run (ms)", platform, Most(r, "input delay: p99", platform, "product"), 16,
                     Target::AtMost});
        t.push_back({"input delay median, worst run (ms)", platform, Most(r, "input delay: median", platform, "product"),
                     2, Target::AtMost});
        t.push_back({"lines after Pause, most in a trial", platform,
                     Most(r, "lines after Pause: most", platform, "product"), 1, Target::AtMost});
        t.push_back({"lines after Stop, most in a trial", platform, Most(r, "lines after Stop: most", platform, "product"),
                     1, Target::AtMost});
        for (int pace : o.paces)
            t.push_back({PacedFigure(pace) + " ÷ 5001 / N", platform, PacedRatio(r, platform, pace), 1, Target::AtLeast});
    }
    const std::string main = o.platforms[0].toStdString();
    t.push_back({"screen reader's answer p99 during a run ÷ peer's", main,
                 PairedRatio(r, main, "screen reader, during a run: p99", "product", "peer"), 1, Target::AtMost});
    const std::string last = "per-line cost at " + std::to_string(o.lines) + " lines";
    t.push_back({"per-line cost at " + std::to_string(o.lines) + " ÷ at 5000", main,
                 PairedRatio(r, main, last, "product", "product", "per-line cost at 5000 lines"), 1.5, Target::AtMost});
    // Memory: the largest growth from 10 runs to all of them in any repetition.
    double growth = NAN;
    for (int rep = 0; rep < o.longReps; ++rep) {
        const double all = r.Value("resident memory after " + std::to_string(o.runs) + " runs", main, "product", rep);
        const double ten = r.Value("resident memory after 10 runs", main, "product", rep);
        if (!std::isnan(all - ten))
            growth = std::isnan(growth) ? all - ten : std::max(growth, all - ten);
    }
    t.push_back({"resident memory after " + std::to_string(o.runs) + " runs − after 10, worst (MiB)", main, growth,
                 1, Target::AtMost});
    t.push_back({"runs and cycles that left a thread behind", main,
                 Most(r, "runs and cycles that left a thread behind", main, "product"), 0, Target::Exactly});
    return t;
}

// Figures in the order they were first measured, each once.
std::vector<std::string> FigureNames(const Results& r)
{
    std::vector<std::string> names;
    for (const Sample& s : r.Samples())
        if (std::find(names.begin(), names.end(), s.figure) == names.end())
            names.push_back(s.figure);
    return names;
}

void PrintFigures(const Results& r, const Options& o)
{
    std::printf("\n%-58s %-10s %-22s %s\n", "figure", "platform", "contender", "median [smallest – largest]");
    for (const std::string& figure : FigureNames(r))
        for (const QString& p : o.platforms)
            for (const char* contender :
                 {"product", "peer", "floor", "floor: round trips", "floor: bare appends", "floor: our bare appends"}) {
                const Summary s = r.Summarize(figure, p.toStdString(), contender);
                if (!s)
                    continue;
                const auto unit = std::find_if(r.Samples().begin(), r.Samples().end(),
                                               [&](const Sample& x) { return x.figure == figure; })->unit;
                const int decimals = unit == "ms" || unit == "µs" || unit == "MiB" ? (s.median < 10 ? 3 : 1) : 0;
                std::printf("%-58s %-10s %-22s %s %s  (n=%d)\n", figure.c_str(), qPrintable(p), contender,
                            Format(s, decimals).c_str(), unit.c_str(), s.count);
            }
}

void PrintTargets(const std::vector<Target>& targets)
{
    std::printf("\n%-58s %-10s %12s %10s  %s\n", "target", "platform", "measured", "limit", "");
    for (const Target& t : targets)
        std::printf("%-58s %-10s %12.3f %10s  %s\n", t.name.c_str(), t.platform.c_str(), t.value,
                    (QString(t.Sign(true)) + " " + QString::number(t.limit)).toUtf8().constData(),
                    std::isnan(t.value) ? "not measured" : t.Met() ? "met" : "NOT MET");
}

// The README's table: each figure with the product, the peer and the floor side by side, and
// the target it is held to. Printed, and written to its own file.
std::string Markdown(const Results& r, const Options& o, const std::vector<Target>& targets)
{
    const auto cell = [&](const std::string& figure, const std::string& platform, const char* contender, int decimals) {
        return Format(r.Summarize(figure, platform, contender), decimals);
    };
    const auto target = [&](const std::string& name, const std::string& platform) -> std::string {
        for (const Target& t : targets)
            if (t.name == name && t.platform == platform) {
                char text[160];
                std::snprintf(text, sizeof text, "%.3g (%s %g%s)", t.value, t.Sign(false), t.limit,
                              std::isnan(t.value) ? ", not measured" : t.Met() ? ", met" : ", **not met**");
                return text;
            }
        return "";
    };
    std::string table;
    const auto row = [&](const std::string& what, const std::string& platform, const std::string& product,
                         const std::string& peer, const std::string& floor, const std::string& ratio) {
        table += "| " + what + " | " + platform + " | " + product + " | " + peer + " | " + floor + " | " + ratio + " |\n";
    };

    table += "| Measured | Platform | Product | Peer | Floor | Ratio or figure (target) |\n";
    table += "|---|---|---|---|---|---|\n";
    for (const QString& p : o.platforms) {
        const std::string pl = p.toStdString();
        if (!r.Summarize("full run", pl, "product"))
            continue;
        row("Full run, 5,001 lines (ms)", pl, cell("full run", pl, "product", 1), cell("full run", pl, "peer", 1),
            cell("full run", pl, "floor", 1),
            "÷ peer " + target("full run ÷ peer", pl) + "; ÷ floor " + target("full run ÷ floor", pl));
        row("Floor: round trips; bare appends; our layer's bare appends (ms)", pl, "", "",
            cell("full run", pl, "floor: round trips", 1) + "; " + cell("full run", pl, "floor: bare appends", 1) +
                "; " + cell("full run", pl, "floor: our bare appends", 1),
            "");
    }
    for (const QString& p : o.platforms) {
        const std::string pl = p.toStdString();
        if (!r.Summarize("input delay: median", pl, "product"))
            continue;
        row("Input delay during a run, median (ms)", pl, cell("input delay: median", pl, "product", 3),
            cell("input delay: median", pl, "peer", 3), "", "worst run " + target("input delay median, worst run (ms)", pl));
        row("Input delay during a run, p99 (ms)", pl, cell("input delay: p99", pl, "product", 3),
            cell("input delay: p99", pl, "peer", 3), "", "worst run " + target("input delay p99, worst run (ms)", pl));
        row("Input delay during a run, max (ms)", pl, cell("input delay: max", pl, "product", 3),
            cell("input delay: max", pl, "peer", 3), "", "");
    }
    const std::string main = o.platforms[0].toStdString();
    if (r.Summarize("screen reader, during a run: p99", main, "product")) {
        const std::string run = "screen reader, during a run", idle = "screen reader, idle",
                          bus = "screen reader, the bus alone";
        row("Screen reader, 4 buttons' states every 5 ms during a run, median (ms)", main,
            cell(run + ": median", main, "product", 2), cell(run + ": median", main, "peer", 2),
            cell(bus + ": median", main, "floor", 2), "");
        row("Screen reader, the same, p99 (ms)", main, cell(run + ": p99", main, "product", 2),
            cell(run + ": p99", main, "peer", 2), cell(bus + ": p99", main, "floor", 2),
            "÷ peer " + target("screen reader's answer p99 during a run ÷ peer's", main));
        row("Screen reader, the same, max (ms)", main, cell(run + ": max", main, "product", 2),
            cell(run + ": max", main, "peer", 2), cell(bus + ": max", main, "floor", 2), "");
        row("Screen reader, the same while idle: median; p99 (ms)", main,
            cell(idle + ": median", main, "product", 2) + "; " + cell(idle + ": p99", main, "product", 2),
            cell(idle + ": median", main, "peer", 2) + "; " + cell(idle + ": p99", main, "peer", 2),
            cell(bus + ": median", main, "floor", 2) + "; " + cell(bus + ": p99", main, "floor", 2), "");
        char ratio[64];
        std::snprintf(ratio, sizeof ratio, "÷ peer %.3g",
                      PairedRatio(r, main, "full run, a screen reader asking", "product", "peer"));
        row("Full run while the screen reader asks (ms)", main, cell("full run, a screen reader asking", main, "product", 1),
            cell("full run, a screen reader asking", main, "peer", 1), "", ratio);
    }
    for (const QString& p : o.platforms) {
        const std::string pl = p.toStdString();
        for (int pace : o.paces) {
            if (!r.Summarize(PacedFigure(pace), pl, "product"))
                continue;
            char least[32];
            std::snprintf(least, sizeof least, "%.1f", PacedFloorMs(pace));
            row("Full run at --pace " + std::to_string(pace) + " (ms); floor 5001 / N", pl,
                cell(PacedFigure(pace), pl, "product", 1), "", least,
                "÷ 5001 / N " + target(PacedFigure(pace) + " ÷ 5001 / N", pl));
        }
    }
    for (const QString& p : o.platforms) {
        const std::string pl = p.toStdString();
        for (const char* click : {"Pause", "Stop"}) {
            const std::string figure = std::string("lines after ") + click;
            const Summary trials = r.Summarize(figure + ": trials", pl, "product");
            if (!trials)
                continue;
            row("Lines landing after " + std::string(click) + ", most in a trial (" +
                    std::to_string(int(trials.median * trials.count)) + " trials each)",
                pl, cell(figure + ": most", pl, "product", 0), cell(figure + ": most", pl, "peer", 0), "",
                "most in any trial " + target(figure + ", most in a trial", pl));
        }
    }
    for (int length : {5000, 50000, 500000})
        if (length <= o.lines && r.Summarize("per-line cost at " + std::to_string(length) + " lines", main, "product"))
            row("Cost per line at " + std::to_string(length) + " lines (µs)", main,
                cell("per-line cost at " + std::to_string(length) + " lines", main, "product", 1), "", "",
                length == o.lines ? "÷ at 5000 " + target("per-line cost at " + std::to_string(o.lines) + " ÷ at 5000", main)
                                  : "");
    const std::string runs = std::to_string(o.runs);
    if (r.Summarize("resident memory after 10 runs", main, "product")) {
        row("Resident memory after 1, 10, " + runs + " runs; after " + runs + " Pause-then-Stop cycles (MiB)", main,
            cell("resident memory after 1 run", main, "product", 1) + "; " +
                cell("resident memory after 10 runs", main, "product", 1) + "; " +
                cell("resident memory after " + runs + " runs", main, "product", 1) + "; " +
                cell("resident memory after " + runs + " Pause-then-Stop cycles", main, "product", 1),
            "", "", runs + " runs − 10, worst " + target("resident memory after " + runs + " runs − after 10, worst (MiB)", main));
        row("Threads before; runs and cycles that left a thread behind", main,
            cell("threads before", main, "product", 0) + "; " +
                cell("runs and cycles that left a thread behind", main, "product", 0),
            "", "", "left behind " + target("runs and cycles that left a thread behind", main));
    }
    return table;
}

bool WriteJson(const Results& r, const std::vector<Target>& targets, const Options& o, std::pair<double, double> load,
               const QString& path)
{
    QJsonArray samples, goals;
    for (const Sample& s : r.Samples())
        samples.append(QJsonObject{{"figure", s.figure.c_str()}, {"platform", s.platform.c_str()},
                                   {"contender", s.contender.c_str()}, {"unit", s.unit.c_str()},
                                   {"rep", s.rep}, {"value", s.value}});
    for (const Target& t : targets)
        goals.append(QJsonObject{{"target", t.name.c_str()}, {"platform", t.platform.c_str()}, {"value", t.value},
                                 {"limit", t.limit}, {"met", t.Met()}});
    const QJsonObject root{
        {"when", QDateTime::currentDateTime().toString(Qt::ISODate)},
        {"qt", qVersion()},
        {"cpus", QThread::idealThreadCount()},
        {"load average", QJsonArray{load.first, load.second}},
        {"platforms", QJsonArray::fromStringList(o.platforms)},
        {"samples", samples},
        {"targets", goals},
    };
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(root).toJson()) > 0;
}

void DrawGrowth(const Results& r, const Options& o)
{
    GrowthCurve curve;
    curve.lengths = GrowthLengths(o.lines);
    const std::string platform = o.platforms[0].toStdString();
    for (int length : curve.lengths) {
        const Summary s = r.Summarize("per-line cost at " + std::to_string(length) + " lines", platform, "product");
        if (!s)
            return;  // growth was not measured
        curve.median.push_back(s.median);
        curve.low.push_back(s.low);
        curve.high.push_back(s.high);
    }
    const QString title = QString("Cost per line as the list grows (our layer, %1, median of %2 counts)")
                              .arg(o.platforms[0])
                              .arg(o.longReps);
    if (!PlotGrowth(curve, title, o.plot))
        Fail(qPrintable("could not write " + o.plot));
    std::printf("\nplot: %s\n", qPrintable(o.plot));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
        else {
            std::printf("screen-reader: left out, since it needs an X display (run under bench/run.sh)\n");
            std::erase_if(plan, [](const Figure& f) { return f.where == Figure::ReaderTwin; });
        }
    }
    WarmUp(b);
    // Qt's accessibility bridge here would make every change to a control cost more; it is on
    // only if the session's accessibility bus was on when this process started.
    std::printf("accessibility bridge in this process: %s\n", QAccessible::isActive() ? "on" : "off");

    for (const Figure& f : plan)
        for (int rep = 0; rep < f.reps; ++rep) {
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
    readerTwin.reset();
    twins.clear();

    const double loadAfter = LoadAverage();
    const std::vector<Target> targets = Targets(b.results, b.options);
    std::printf("\nload average (1 min) at the start %.1f, at the end %.1f, on %d cpus\n", loadBefore, loadAfter,
                QThread::idealThreadCount());
    PrintFigures(b.results, b.options);
    PrintTargets(targets);
    const std::string table = Markdown(b.results, b.options, targets);
    std::printf("\n%s", table.c_str());
    QFile tableFile(b.options.table);
    if (!tableFile.open(QIODevice::WriteOnly) || tableFile.write(table.c_str()) < 0)
        Fail(qPrintable("could not write " + b.options.table));
    DrawGrowth(b.results, b.options);
    if (!WriteJson(b.results, targets, b.options, {loadBefore, loadAfter}, b.options.json))
        Fail(qPrintable("could not write " + b.options.json));
    std::printf("figures: %s\ntable: %s\n", qPrintable(b.options.json), qPrintable(b.options.table));
    return 0;
}
