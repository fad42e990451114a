#include "Targets.h"

#include "Measure.h"

#include <algorithm>
#include <cmath>

namespace {

double Most(const Results& r, const std::string& figure, const std::string& platform, const std::string& contender)
{
    const std::vector<double> v = r.Values(figure, platform, contender);
    return v.empty() ? NAN : *std::max_element(v.begin(), v.end());
}

}  // namespace

bool Target::Met() const
{
    switch (compare) {
    case AtMost: return value <= limit;
    case Exactly: return value == limit;
    case AtLeast: return value >= limit;
    case Within: return std::abs(value) <= limit;
    }
    return false;
}

const char* Target::Sign(bool ascii) const
{
    switch (compare) {
    case AtMost: return ascii ? "<=" : "≤";
    case Exactly: return "=";
    case AtLeast: return ascii ? ">=" : "≥";
    case Within: return ascii ? "+-" : "±";
    }
    return "?";
}

double PairedRatio(const Results& r, const std::string& platform, const std::string& figure, const std::string& a,
                   const std::string& b, const std::string& figureB)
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

double PacedError(const Results& r, const std::string& platform, int pace)
{
    std::vector<double> errors;
    for (double ms : r.Values(Name::Paced(pace), platform, Name::Product))
        errors.push_back(100 * (ms / Name::PacedDueMs(pace) - 1));
    return Median(errors);
}

std::vector<Target> Targets(const Results& r, const Options& o)
{
    std::vector<Target> t;
    for (const QString& p : o.platforms) {
        const std::string platform = p.toStdString();
        t.push_back({"full run ÷ peer", platform, PairedRatio(r, platform, Name::FullRun, Name::Product, Name::Peer),
                     0.2, Target::AtMost});
        t.push_back({"full run ÷ floor", platform, PairedRatio(r, platform, Name::FullRun, Name::Product, Name::Floor),
                     2.5, Target::AtMost});
        // No single piece of work may hold the UI thread for more than a small fraction of a
        // frame, here a tenth of a 60 Hz one, so that a frame, an input event or a screen
        // reader's question never waits long behind it.
        t.push_back({"UI thread's longest piece of work in a run (ms, median)", platform,
                     Median(r.Values(Name::LongestPiece, platform, Name::Product)), 1000.0 / 60 / 10, Target::AtMost});
        t.push_back({"input delay p99, worst run (ms)", platform, Most(r, Name::InputDelay.p99, platform, Name::Product),
                     16, Target::AtMost});
        t.push_back({"input delay median, worst run (ms)", platform,
                     Most(r, Name::InputDelay.median, platform, Name::Product), 2, Target::AtMost});
        t.push_back({"lines after Pause, most in a trial", platform, Most(r, Name::PauseMost, platform, Name::Product),
                     1, Target::AtMost});
        t.push_back({"lines after Stop, most in a trial", platform, Most(r, Name::StopMost, platform, Name::Product), 1,
                     Target::AtMost});
        t.push_back({"idle second: UI thread's wake-ups (median)", platform,
                     Median(r.Values(Name::IdleWakeUps, platform, Name::Product)), 0, Target::AtMost});
        for (int pace : o.paces)
            t.push_back({Name::Paced(pace) + ": error (%)", platform, PacedError(r, platform, pace), 2, Target::Within});
        t.push_back({"full run with the trace ÷ without", platform,
                     PairedRatio(r, platform, Name::TraceRun, Name::Traced, Name::Product), 2, Target::AtMost});
    }
    const std::string main = o.platforms[0].toStdString();
    t.push_back({"screen reader's answer p99 during a run ÷ the bus's round trip p99", main,
                 PairedRatio(r, main, Name::ReaderRun.p99, Name::Product, Name::Floor, Name::ReaderBus.p99), 2,
                 Target::AtMost});
    t.push_back({"screen reader's answer p99 during a run ÷ peer's", main,
                 PairedRatio(r, main, Name::ReaderRun.p99, Name::Product, Name::Peer), 1, Target::AtMost});
    const std::string last = Name::PerLineCost(o.lines);
    t.push_back({last + " ÷ at 5000", main, PairedRatio(r, main, last, Name::Product, Name::Product, Name::PerLineCost(5000)),
                 1.5, Target::AtMost});
    // A paste, taken or refused, of any size and shape holds the UI thread for at most about
    // a second: the slowest of the medians.
    double paste = NAN;
    for (int size : PasteSizes(o))
        for (bool unbroken : {true, false}) {
            const double ms = Median(r.Values(Name::Paste(size, unbroken), main, Name::Product));
            if (!std::isnan(ms))
                paste = std::isnan(paste) ? ms : std::max(paste, ms);
        }
    t.push_back({"paste, worst (ms)", main, paste, 1000, Target::AtMost});
    // Memory: the largest growth from 10 runs to all of them in any repetition.
    double growth = NAN;
    for (int rep = 0; rep < o.longReps; ++rep) {
        const double all = r.Value(Name::MemoryAfterRuns(o.runs), main, Name::Product, rep);
        const double ten = r.Value(Name::MemoryAfterRuns(10), main, Name::Product, rep);
        if (!std::isnan(all - ten))
            growth = std::isnan(growth) ? all - ten : std::max(growth, all - ten);
    }
    t.push_back({Name::MemoryAfterRuns(o.runs) + " − after 10, worst (MiB)", main, growth, 1, Target::AtMost});
    t.push_back({Name::ThreadsLeftBehind, main, Most(r, Name::ThreadsLeftBehind, main, Name::Product), 0,
                 Target::Exactly});
    // The trace is written as the run goes: over a long count it takes no more memory than its
    // buffers, two threads' 2 MiB each and what the writer holds, whatever the count's length.
    double traced = NAN;
    for (int rep = 0; rep < o.longReps; ++rep) {
        const double more = r.Value(Name::TraceMemory, main, Name::Traced, rep) - r.Value(Name::TraceMemory, main, Name::Product, rep);
        if (!std::isnan(more))
            traced = std::isnan(traced) ? more : std::max(traced, more);
    }
    t.push_back({TraceMemoryTarget, main, traced, 16, Target::AtMost});
    return t;
}
