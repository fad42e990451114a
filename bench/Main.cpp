// The benchmark: the sample's window against the same job written directly on Qt (the peer)
// and against what the job cannot do without (the floor), side by side in one run.
//
// Figures, each repeated and reported as median [smallest – largest]:
//   full run       Start click to end row, 5,001 lines; the floor is 5,001 bare round trips
//                  between two threads plus 5,001 bare appends to the same text box
//   input delay    a posted key's wait for its handler during runs: median, p99, max
//   pause, stop    lines that land after a Pause or Stop click at a random moment
//   growth         cost per line as the list grows to 500,000 lines (our layer only)
//   memory         resident memory after 1, 10 and 100 runs and 100 Pause-then-Stop cycles,
//                  and threads left after each (our layer only)
// Within a figure the contenders take turns, in an order that rotates with each repetition,
// so that the machine's other work falls on all of them alike.
//
// A Qt process draws on one platform only. The benchmark runs on the platform it was started
// on (xcb under bench/run.sh) and starts a twin of itself on each further platform given with
// --platforms (offscreen by default), which it drives in lockstep: each repetition of a figure
// runs here and in the twin in turn, and the twin's values come back over a pipe.
//
// Options: --reps N, --trials N (Pause and Stop trials per contender), --lines N (the
// growth count), --runs N (memory), --platforms a,b, --json FILE, --plot FILE, --smoke (a
// short run that only shows the benchmark works), --figures a,b (only those figures: full-run,
// input-delay, pause-stop, memory, growth).

#include "Contenders.h"
#include "Floor.h"
#include "Growth.h"
#include "InputProbe.h"
#include "Measure.h"
#include "Plot.h"
#include "Results.h"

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

struct Options {
    int reps = 7;
    int trials = 100;      // Pause trials, and as many Stop trials, per contender and platform
    int lines = 500000;    // the growth count
    int growthReps = 5;
    int runs = 100;        // full runs, then as many Pause-then-Stop cycles, for memory
    int memoryReps = 5;
    QStringList platforms; // the first is this process's own
    QStringList figures;   // to run only some of the figures, by their ids
    QString json = "bench-results.json";
    QString plot = "performance.png";
    bool twin = false;     // this process is a twin driven over its standard input
    QStringList forwarded; // the options a twin is started with
};

Options Parse(const QStringList& args)
{
    Options o;
    o.platforms = {QGuiApplication::platformName(), "offscreen"};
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
        else if (a == "--trials")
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
        else if (a == "--plot")
            o.plot = next();
        else if (a == "--twin")
            o.twin = true;
        else if (a == "--smoke") {
            o.reps = 1, o.trials = 2, o.lines = 5000, o.growthReps = 1, o.runs = 10, o.memoryReps = 1;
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
// after 1, 10 and all of the runs and after the cycles, and the thread count checked after
// each run and cycle. Each repetition goes on from where the last one left the process.
void Memory(Bench& b, int, const Emit& record)
{
    const int threads = ThreadCount();
    int leftBehind = 0;
    record("threads before", "product", "", threads);
    for (int run = 1; run <= b.options.runs; ++run) {
        b.product.FullRun();
        leftBehind += !ThreadCountSettlesAt(threads);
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
        leftBehind += !ThreadCountSettlesAt(threads);
    }
    record("resident memory after " + std::to_string(b.options.runs) + " Pause-then-Stop cycles", "product", "MiB",
           MiB(ResidentKiB()));
    record("runs and cycles that left a thread behind", "product", "", leftBehind);
    Settle();
}

struct Figure {
    const char* id;
    bool everyPlatform;  // also in the twins
    int reps;
    void (*run)(Bench&, int rep, const Emit&);
};

std::vector<Figure> Plan(const Options& o)
{
    std::vector<Figure> plan = {
        {"full-run", true, o.reps, FullRun},
        {"input-delay", true, o.reps, InputDelay},
        {"pause-stop", true, o.reps, PauseAndStop},
        {"memory", false, o.memoryReps, Memory},
        {"growth", false, o.growthReps, Growth},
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
    Twin(const QString& platform, const Options& o) : platform_(platform.toStdString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), QStringList{"--twin"} + o.forwarded);
        if (ReadLine() != "ready")
            Fail("the twin did not start");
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
                Fail(("the twin on " + platform_ + " stopped answering").c_str());
        return process_.readLine().trimmed();
    }

    std::string platform_;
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
    std::string name, platform;
    double value, limit;
    bool atMost;  // met when value <= limit; otherwise when value == limit
    bool Met() const { return atMost ? value <= limit : value == limit; }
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

std::vector<Target> Targets(const Results& r, const Options& o)
{
    std::vector<Target> t;
    for (const QString& p : o.platforms) {
        const std::string platform = p.toStdString();
        t.push_back({"full run ÷ peer", platform, PairedRatio(r, platform, "full run", "product", "peer"), 0.6, true});
        t.push_back({"full run ÷ floor", platform, PairedRatio(r, platform, "full run", "product", "floor"), 2.5, true});
        t.push_back({"input delay p99, worst run (ms)", platform, Most(r, "input delay: p99", platform, "product"), 16, true});
        t.push_back({"input delay median, worst run (ms)", platform, Most(r, "input delay: median", platform, "product"), 2, true});
        t.push_back({"lines after Pause, most in a trial", platform, Most(r, "lines after Pause: most", platform, "product"), 1, true});
        t.push_back({"lines after Stop, most in a trial", platform, Most(r, "lines after Stop: most", platform, "product"), 1, true});
    }
    const std::string main = o.platforms[0].toStdString();
    const std::string last = "per-line cost at " + std::to_string(o.lines) + " lines";
    t.push_back({"per-line cost at " + std::to_string(o.lines) + " ÷ at 5000", main,
                 PairedRatio(r, main, last, "product", "product", "per-line cost at 5000 lines"), 1.5, true});
    // Memory: the largest growth from 10 runs to all of them in any repetition.
    double growth = NAN;
    for (int rep = 0; rep < o.memoryReps; ++rep) {
        const double all = r.Value("resident memory after " + std::to_string(o.runs) + " runs", main, "product", rep);
        const double ten = r.Value("resident memory after 10 runs", main, "product", rep);
        if (!std::isnan(all - ten))
            growth = std::isnan(growth) ? all - ten : std::max(growth, all - ten);
    }
    t.push_back({"resident memory after " + std::to_string(o.runs) + " runs − after 10, worst (MiB)", main, growth,
                 1, true});
    t.push_back({"runs and cycles that left a thread behind", main,
                 Most(r, "runs and cycles that left a thread behind", main, "product"), 0, false});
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
                    ((t.atMost ? "<= " : "= ") + QString::number(t.limit)).toUtf8().constData(),
                    std::isnan(t.value) ? "not measured" : t.Met() ? "met" : "NOT MET");
}

// The README's table: each figure with the product, the peer and the floor side by side, and
// the target it is held to.
void PrintMarkdown(const Results& r, const Options& o, const std::vector<Target>& targets)
{
    const auto cell = [&](const std::string& figure, const std::string& platform, const char* contender, int decimals) {
        return Format(r.Summarize(figure, platform, contender), decimals);
    };
    const auto target = [&](const std::string& name, const std::string& platform) -> std::string {
        for (const Target& t : targets)
            if (t.name == name && t.platform == platform) {
                char text[160];
                std::snprintf(text, sizeof text, "%.3g (%s %g%s)", t.value, t.atMost ? "≤" : "=", t.limit,
                              std::isnan(t.value) ? ", not measured" : t.Met() ? ", met" : ", **not met**");
                return text;
            }
        return "";
    };
    const auto row = [](const std::string& what, const std::string& platform, const std::string& product,
                        const std::string& peer, const std::string& floor, const std::string& ratio) {
        std::printf("| %s | %s | %s | %s | %s | %s |\n", what.c_str(), platform.c_str(), product.c_str(), peer.c_str(),
                    floor.c_str(), ratio.c_str());
    };

    std::printf("\n| Measured | Platform | Product | Peer | Floor | Ratio or figure (target) |\n");
    std::printf("|---|---|---|---|---|---|\n");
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
    const std::string main = o.platforms[0].toStdString();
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
}

bool WriteJson(const Results& r, const std::vector<Target>& targets, const Options& o, const QString& path)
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
                              .arg(o.growthReps);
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

    std::printf("benchmark on %s, %d cpus, Qt %s\n", qPrintable(b.options.platforms.join(", ")),
                QThread::idealThreadCount(), qVersion());
    std::vector<std::unique_ptr<Twin>> twins;
    for (qsizetype i = 1; i < b.options.platforms.size(); ++i)
        twins.push_back(std::make_unique<Twin>(b.options.platforms[i], b.options));
    WarmUp(b);

    for (const Figure& f : Plan(b.options))
        for (int rep = 0; rep < f.reps; ++rep) {
            std::printf("%s %d/%d\n", f.id, rep + 1, f.reps);
            std::fflush(stdout);
            // Here first in even repetitions, the twins first in odd ones.
            const auto twinsRun = [&] {
                if (f.everyPlatform)
                    for (auto& twin : twins)
                        twin->Run(f, rep, b.results);
            };
            if (rep % 2)
                twinsRun();
            RunHere(b, f, rep);
            if (rep % 2 == 0)
                twinsRun();
        }
    twins.clear();

    const std::vector<Target> targets = Targets(b.results, b.options);
    PrintFigures(b.results, b.options);
    PrintTargets(targets);
    PrintMarkdown(b.results, b.options, targets);
    DrawGrowth(b.results, b.options);
    if (!WriteJson(b.results, targets, b.options, b.options.json))
        Fail(qPrintable("could not write " + b.options.json));
    std::printf("figures: %s\n", qPrintable(b.options.json));
    return 0;
}
