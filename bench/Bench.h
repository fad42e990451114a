#pragma once
// What the benchmark's parts share: its options, the two windows and what this process has
// measured, and the plan of figures, each of which runs one repetition at a time.

#include "Contenders.h"
#include "Names.h"
#include "ReaderProbe.h"
#include "Results.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

struct Options {
    int reps = 7;           // the quick figures
    int longReps = 5;       // paced runs, growth and memory
    int trials = 100;       // Pause trials, and as many Stop trials, per contender and platform
    int lines = 500000;     // the growth count
    int runs = 100;         // full runs, then as many Pause-then-Stop cycles, for memory
    int rounds = 500;       // a screen reader's rounds of questions during runs, per repetition
    std::vector<int> paces = {500, 2000, 5000};
    QStringList platforms;  // the first is this process's own
    QStringList figures;    // to run only some of the figures, by their ids
    QString json, table, plot;
    bool smoke = false;     // a short run that checks that every figure has its values
    bool twin = false;      // this process is a twin driven over its standard input
    QStringList forwarded;  // the options a twin is started with
};

// The options as the usage in Main.cpp gives them; a wrong one stops the benchmark.
Options Parse(const QStringList& args);

// Records one value of a figure, for a contender, in a unit.
using Emit = std::function<void(const std::string& figure, const std::string& contender,
                                const std::string& unit, double value)>;

// Both windows and what this process has measured so far.
struct Bench {
    explicit Bench(Options o);

    Options options;
    std::string platform;
    Product product;
    Peer peer;
    std::unique_ptr<ReaderProbe> reader;  // the screen-reader twin's, from its first use on
    Results results;  // this platform's own values
    std::minstd_rand random{std::random_device{}()};

    Contender& Get(int which) { return which == 0 ? static_cast<Contender&>(product) : peer; }
};

struct Figure {
    enum Where { Everywhere, HereOnly, ReaderTwin };
    const char* id;
    Where where;  // here and in the platform twins, here only, or in the screen-reader twin
    int reps;
    void (*run)(Bench&, int rep, const Emit&);
};

// The figures to run, in order, with their repetitions (Figures.cpp).
std::vector<Figure> Plan(const Options& o);
// Runs one repetition of a figure in this process, keeping the values and handing each on.
void RunHere(Bench& b, const Figure& f, int rep, const std::function<void(const Sample&)>& also = {});
// Warms the caches (fonts, glyphs, the allocator) before anything is counted.
void WarmUp(Bench& b);
// The lengths at which the growth figure notes the cost per line, up to `lines`.
std::vector<int> GrowthLengths(int lines);
// The sizes of the paste figure's texts, in characters.
std::vector<int> PasteSizes(const Options& o);

// Contenders take turns in an order that moves on by one with each repetition.
template <class T>
std::vector<T> Rotated(std::vector<T> items, int rep)
{
    std::rotate(items.begin(), items.begin() + rep % int(items.size()), items.end());
    return items;
}
