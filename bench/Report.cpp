#include "Report.h"

#include "Measure.h"
#include "Plot.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Names in the order they were first recorded, each once.
template <class Field>
std::vector<std::string> InOrder(const Results& r, Field field)
{
    std::vector<std::string> names;
    for (const Sample& s : r.Samples())
        if (std::find(names.begin(), names.end(), s.*field) == names.end())
            names.push_back(s.*field);
    return names;
}

std::string Number(double value, const char* format = "%.3g")
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

void PrintFigures(const Results& r, const Options& o)
{
    std::printf("\n%-66s %-10s %-30s %s\n", "figure", "platform", "contender", "median [smallest – largest]");
    const std::vector<std::string> contenders = InOrder(r, &Sample::contender);
    for (const std::string& figure : InOrder(r, &Sample::figure))
        for (const QString& p : o.platforms)
            for (const std::string& contender : contenders) {
                const Summary s = r.Summarize(figure, p.toStdString(), contender);
                if (!s)
                    continue;
                const auto unit = std::find_if(r.Samples().begin(), r.Samples().end(),
                                               [&](const Sample& x) { return x.figure == figure; })->unit;
                const int decimals = unit == "ms" || unit == "µs" || unit == "MiB" || unit == "%" ? (s.median < 10 ? 3 : 1) : 0;
                std::printf("%-66s %-10s %-30s %s %s  (n=%d)\n", figure.c_str(), qPrintable(p), contender.c_str(),
                            Format(s, decimals).c_str(), unit.c_str(), s.count);
            }
}

void PrintTargets(const std::vector<Target>& targets, const Options& o)
{
    std::printf("\n%-66s %-10s %12s %10s  %s\n", "target", "platform", "measured", "limit", "");
    for (const Target& t : targets)
        std::printf("%-66s %-10s %12.3f %10s  %s\n", t.name.c_str(), t.platform.c_str(), t.value,
                    (QString(t.Sign(true)) + " " + QString::number(t.limit)).toUtf8().constData(),
                    o.smoke ? "not held" : std::isnan(t.value) ? "not measured" : t.Met() ? "met" : "NOT MET");
}

bool PrintVerdict(const std::vector<Target>& targets, const Options& o)
{
    int met = 0, unmeasured = 0;
    std::string notMet, notMeasured;
    for (const Target& t : targets) {
        const std::string name = t.name + " (" + t.platform + ")";
        if (std::isnan(t.value)) {
            notMeasured += (notMeasured.empty() ? "" : "; ") + name;
            ++unmeasured;
        } else if (t.Met())
            ++met;
        else
            notMet += (notMet.empty() ? "" : "; ") + name;
    }
    std::printf("\nverdict: %d of %zu targets met", met, targets.size());
    if (!notMet.empty())
        std::printf("; not met: %s", notMet.c_str());
    if (unmeasured && !o.figures.isEmpty())
        std::printf("; %d not measured, of the figures that --figures left out", unmeasured);
    else if (unmeasured)
        std::printf("; not measured: %s", notMeasured.c_str());
    std::printf("\n");
    return met == int(targets.size());
}

std::string Markdown(const Results& r, const Options& o, const std::vector<Target>& targets)
{
    const auto cell = [&](const std::string& figure, const std::string& platform, const std::string& contender,
                          int decimals) { return Format(r.Summarize(figure, platform, contender), decimals); };
    const auto target = [&](const std::string& name, const std::string& platform) -> std::string {
        for (const Target& t : targets)
            if (t.name == name && t.platform == platform) {
                char text[160];
                std::snprintf(text, sizeof text, "%.3g (%s %g%s)", t.value, t.Sign(false), t.limit,
                              o.smoke                ? ", not held"
                              : std::isnan(t.value) ? ", not measured"
                              : t.Met()             ? ", met"
                                                    : ", **not met**");
                return text;
            }
        return "";
    };
    std::string table;
    const auto row = [&](const std::string& what, const std::string& platform, const std::string& product,
                         const std::string& peer, const std::string& floor, const std::string& ratio) {
        table += "| " + what + " | " + platform + " | " + product + " | " + peer + " | " + floor + " | " + ratio + " |\n";
    };
    const auto has = [&](const std::string& figure, const std::string& platform,
                         const std::string& contender = Name::Product) {
        return bool(r.Summarize(figure, platform, contender));
    };

    table += "| Measured | Platform | Product | Peer | Floor | Ratio or figure (target) |\n";
    table += "|---|---|---|---|---|---|\n";
    for (const QString& p : o.platforms) {
        const std::string pl = p.toStdString();
        if (!has(Name::FullRun, pl))
            continue;
        row("Full run, 5,001 lines (ms)", pl, cell(Name::FullRun, pl, Name::Product, 1),
            cell(Name::FullRun, pl, Name::Peer, 1), cell(Name::FullRun, pl, Name::Floor, 1),
            "÷ peer " + target("full run ÷ peer", pl) + "; ÷ floor " + target("full run ÷ floor", pl));
        row("Floor: round trips; bare appends; our layer's bare appends (ms)", pl, "", "",
            cell(Name::FullRun, pl, Name::RoundTrips, 1) + "; " + cell(Name::FullRun, pl, Name::BareAppends, 1) + "; " +
                cell(Name::FullRun, pl, Name::LayerAppends, 1),
            "");
        std::string without, ratios;
        for (const std::string& c : {Name::NoFramePacer, Name::NoCatchUp, Name::NoWatch}) {
            without += (without.empty() ? "" : "; ") + cell(Name::FullRun, pl, c, 1);
            ratios += (ratios.empty() ? "" : "; ") + Number(PairedRatio(r, pl, Name::FullRun, c, Name::Peer));
        }
        row("Full run without the frame pacer; without the per-frame catch-up; without the watch (ms)", pl, without,
            "", "", "÷ peer " + ratios + " (goal ≤ 0.2)");
        row("UI thread's longest piece of work in a run (ms)", pl, cell(Name::LongestPiece, pl, Name::Product, 3),
            cell(Name::LongestPiece, pl, Name::Peer, 3), "",
            target("UI thread's longest piece of work in a run (ms, median)", pl));
    }
    for (const QString& p : o.platforms) {
        const std::string pl = p.toStdString();
        if (!has(Name::InputDelay.median, pl))
            continue;
        row("Input delay during a run, median (ms)", pl, cell(Name::InputDelay.median, pl, Name::Product, 3),
            cell(Name::InputDelay.median, pl, Name::Peer, 3), "",
            "worst run " + target("input delay median, worst run (ms)", pl));
        row("Input delay during a run, p99 (ms)", pl, cell(Name::InputDelay.p99, pl, Name::Product, 3),
            cell(Name::InputDelay.p99, pl, Name::Peer, 3), "",
            "worst run " + target("input delay p99, worst run (ms)", pl));
        row("Input delay during a run, max (ms)", pl, cell(Name::InputDelay.max, pl, Name::Product, 3),
            cell(Name::InputDelay.max, pl, Name::Peer, 3), "", "");
    }
    const std::string main = o.platforms[0].toStdString();
    if (has(Name::ReaderRun.p99, main)) {
        // One statistic of the rounds during a run: the product, the peer, and the floors.
        const auto reader = [&](std::string Spread::*stat) {
            return std::vector<std::string>{cell(Name::ReaderRun.*stat, main, Name::Product, 2),
                                            cell(Name::ReaderRun.*stat, main, Name::Peer, 2),
                                            cell(Name::ReaderBus.*stat, main, Name::Floor, 2) + "; " +
                                                cell(Name::ReaderDaemon.*stat, main, Name::Floor, 2)};
        };
        const auto median = reader(&Spread::median), p99 = reader(&Spread::p99), max = reader(&Spread::max);
        row("Screen reader, 4 buttons' states every 5 ms during a run, median (ms); floor: the bus's round trip; "
            "the bus daemon alone",
            main, median[0], median[1], median[2], "");
        row("Screen reader, the same, p99 (ms)", main, p99[0], p99[1], p99[2],
            "÷ the bus's round trip " + target("screen reader's answer p99 during a run ÷ the bus's round trip p99", main) +
                "; ÷ peer " + target("screen reader's answer p99 during a run ÷ peer's", main) + "; ÷ the daemon alone " +
                Number(PairedRatio(r, main, Name::ReaderRun.p99, Name::Product, Name::Floor, Name::ReaderDaemon.p99)));
        row("Screen reader, the same, max (ms)", main, max[0], max[1], max[2], "");
        row("Screen reader, the same while idle: median; p99 (ms)", main,
            cell(Name::ReaderIdle.median, main, Name::Product, 2) + "; " + cell(Name::ReaderIdle.p99, main, Name::Product, 2),
            cell(Name::ReaderIdle.median, main, Name::Peer, 2) + "; " + cell(Name::ReaderIdle.p99, main, Name::Peer, 2),
            cell(Name::ReaderBus.median, main, Name::Floor, 2) + "; " + cell(Name::ReaderBus.p99, main, Name::Floor, 2),
            "");
        row("Full run while the screen reader asks (ms)", main, cell(Name::ReaderFullRun, main, Name::Product, 1),
            cell(Name::ReaderFullRun, main, Name::Peer, 1), "",
            "÷ peer " + Number(PairedRatio(r, main, Name::ReaderFullRun, Name::Product, Name::Peer)));
        row("UI thread's longest piece of work in a run while the screen reader asks, median over the runs (ms)", main,
            cell(Name::ReaderLongestPiece, main, Name::Product, 3), cell(Name::ReaderLongestPiece, main, Name::Peer, 3),
            "", "");
        row("Slowest 1 % of rounds during a run that met a piece of work over " + Number(Name::LongPieceMs, "%.2f") +
                " ms (%)",
            main, cell(Name::SlowRoundsOnLongPieces, main, Name::Product, 0),
            cell(Name::SlowRoundsOnLongPieces, main, Name::Peer, 0), "", "");
    }
    for (const QString& p : o.platforms) {
        const std::string pl = p.toStdString();
        if (!has(Name::IdleWakeUps, pl))
            continue;
        row("Idle second, the product's window: the UI thread's wake-ups; the process's processor time (ms)", pl,
            cell(Name::IdleWakeUps, pl, Name::Product, 0) + "; " + cell(Name::IdleCpu, pl, Name::Product, 2), "", "",
            "wake-ups " + target("idle second: UI thread's wake-ups (median)", pl));
    }
    for (const QString& p : o.platforms) {
        const std::string pl = p.toStdString();
        for (int pace : o.paces) {
            if (!has(Name::Paced(pace), pl))
                continue;
            row("Full run at --pace " + std::to_string(pace) + " (ms); due: 5001 / N", pl,
                cell(Name::Paced(pace), pl, Name::Product, 1), "", Number(Name::PacedDueMs(pace), "%.1f"),
                "error % " + target(Name::Paced(pace) + ": error (%)", pl));
        }
    }
    for (const QString& p : o.platforms) {
        const std::string pl = p.toStdString();
        if (!has(Name::TraceRun, pl, Name::Traced))
            continue;
        row("Full run with the trace on; off (ms); its trace (MiB)", pl,
            cell(Name::TraceRun, pl, Name::Traced, 1) + "; " + cell(Name::TraceRun, pl, Name::Product, 1) + "; " +
                cell(Name::TraceFile, pl, Name::Traced, 1),
            "", "", "on ÷ off " + target("full run with the trace ÷ without", pl));
    }
    for (const QString& p : o.platforms) {
        const std::string pl = p.toStdString();
        for (bool pause : {true, false}) {
            const Summary trials = r.Summarize(pause ? Name::PauseTrials : Name::StopTrials, pl, Name::Product);
            if (!trials)
                continue;
            const std::string click = pause ? "Pause" : "Stop";
            const std::string& most = pause ? Name::PauseMost : Name::StopMost;
            row("Lines landing after " + click + ", most in a trial (" +
                    std::to_string(int(trials.median * trials.count)) + " trials each)",
                pl, cell(most, pl, Name::Product, 0), cell(most, pl, Name::Peer, 0), "",
                "most in any trial " + target("lines after " + click + ", most in a trial", pl));
        }
    }
    for (int length : {5000, 50000, 500000})
        if (length <= o.lines && has(Name::PerLineCost(length), main))
            row("Cost per line at " + std::to_string(length) + " lines (µs)", main,
                cell(Name::PerLineCost(length), main, Name::Product, 1), "", "",
                length == o.lines ? "÷ at 5000 " + target(Name::PerLineCost(o.lines) + " ÷ at 5000", main) : "");
    for (int size : PasteSizes(o))
        if (has(Name::Paste(size, true), main)) {
            const auto pasted = [&](const std::string& contender) {
                return cell(Name::Paste(size, true), main, contender, 1) + "; " +
                       cell(Name::Paste(size, false), main, contender, 1);
            };
            row("Paste of " + Number(size, "%.0f") + " characters, unbroken; in words (ms)", main, pasted(Name::Product),
                pasted(Name::Peer), "", size == int(o.smoke ? 100000 : 10000000) ? "worst " + target("paste, worst (ms)", main) : "");
        }
    const std::string runs = std::to_string(o.runs);
    if (has(Name::MemoryAfterRuns(10), main)) {
        row("Resident memory after 1, 10, " + runs + " runs; after " + runs + " Pause-then-Stop cycles (MiB)", main,
            cell(Name::MemoryAfterRuns(1), main, Name::Product, 1) + "; " +
                cell(Name::MemoryAfterRuns(10), main, Name::Product, 1) + "; " +
                cell(Name::MemoryAfterRuns(o.runs), main, Name::Product, 1) + "; " +
                cell(Name::MemoryAfterCycles(o.runs), main, Name::Product, 1),
            "", "", runs + " runs − 10, worst " + target(Name::MemoryAfterRuns(o.runs) + " − after 10, worst (MiB)", main));
        row("Threads before; runs and cycles that left a thread behind", main,
            cell(Name::ThreadsBefore, main, Name::Product, 0) + "; " + cell(Name::ThreadsLeftBehind, main, Name::Product, 0),
            "", "", "left behind " + target(Name::ThreadsLeftBehind, main));
    }
    if (has(Name::TraceMemory, main, Name::Traced))
        row("Resident memory's growth during a count of " + std::to_string(o.lines) +
                " lines, the trace on; off (MiB); its trace (MiB)",
            main,
            cell(Name::TraceMemory, main, Name::Traced, 1) + "; " + cell(Name::TraceMemory, main, Name::Product, 1) + "; " +
                cell(Name::TraceFileOfCount(o.lines), main, Name::Traced, 0),
            "", "", "on − off, worst " + target(TraceMemoryTarget, main));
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
        const Summary s = r.Summarize(Name::PerLineCost(length), platform, Name::Product);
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

std::vector<std::string> Missing(const Results& r, const Options& o, const std::vector<Figure>& plan, bool screenReader)
{
    const std::vector<std::string> both = {Name::Product, Name::Peer}, product = {Name::Product};
    const auto spread = [](const Spread& s) { return std::vector<std::string>{s.median, s.p99, s.max, s.count}; };
    struct Series {
        std::vector<std::string> figures, contenders;
    };
    std::vector<std::string> missing;
    for (const Figure& f : plan) {
        std::vector<Series> series;
        const std::string id = f.id;
        if (id == "full-run")
            series = {{{Name::FullRun},
                       {Name::Product, Name::Peer, Name::Floor, Name::RoundTrips, Name::BareAppends, Name::LayerAppends,
                        Name::NoFramePacer, Name::NoCatchUp, Name::NoWatch}},
                      {{Name::LongestPiece}, both}};
        else if (id == "input-delay")
            series = {{spread(Name::InputDelay), both}};
        else if (id == "pause-stop")
            series = {{{Name::PauseMost, Name::PauseTrials, Name::StopMost, Name::StopTrials}, both}};
        else if (id == "screen-reader" && screenReader) {
            std::vector<std::string> windows = spread(Name::ReaderIdle), floors = spread(Name::ReaderDaemon);
            for (const std::string& s : spread(Name::ReaderRun))
                windows.push_back(s);
            for (const std::string& s : spread(Name::ReaderBus))
                floors.push_back(s);
            windows.insert(windows.end(), {Name::ReaderFullRun, Name::ReaderLongestPiece, Name::SlowRoundsOnLongPieces});
            series = {{floors, {Name::Floor}}, {windows, both}};
        } else if (id == "idle")
            series = {{{Name::IdleWakeUps, Name::IdleCpu}, product}};
        else if (id == "paced") {
            std::vector<std::string> paced;
            for (int pace : o.paces)
                paced.push_back(Name::Paced(pace));
            series = {{paced, product}};
        } else if (id == "memory")
            series = {{{Name::MemoryAfterRuns(1), Name::MemoryAfterRuns(10), Name::MemoryAfterRuns(o.runs),
                        Name::MemoryAfterCycles(o.runs), Name::ThreadsBefore, Name::ThreadsLeftBehind},
                       product}};
        else if (id == "trace")
            series = {{{Name::TraceRun}, {Name::Product, Name::Traced}}, {{Name::TraceFile}, {Name::Traced}}};
        else if (id == "trace-memory")
            series = {{{Name::TraceMemory}, {Name::Product, Name::Traced}},
                      {{Name::TraceFileOfCount(o.lines)}, {Name::Traced}}};
        else if (id == "growth") {
            std::vector<std::string> costs;
            for (int length : GrowthLengths(o.lines))
                costs.push_back(Name::PerLineCost(length));
            series = {{costs, product}};
        } else if (id == "paste") {
            std::vector<std::string> both, productOnly;
            for (int size : PasteSizes(o)) {
                both.push_back(Name::Paste(size, false));
                (size > Name::PeerUnbrokenPasteAtMost ? productOnly : both).push_back(Name::Paste(size, true));
            }
            series = {{both, {Name::Product, Name::Peer}}, {productOnly, product}};
        }
        QStringList platforms = o.platforms;
        if (f.where != Figure::Everywhere)
            platforms = {o.platforms[0]};
        for (const Series& s : series)
            for (const QString& p : platforms)
                for (const std::string& figure : s.figures)
                    for (const std::string& contender : s.contenders)
                        if (!r.Summarize(figure, p.toStdString(), contender))
                            missing.push_back("no figure '" + figure + "' for " + contender + " on " + p.toStdString());
    }
    return missing;
}
