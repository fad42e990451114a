#pragma once
// The targets the figures are held to, each measured on one platform: a value against a limit.

#include "Bench.h"

#include <string>
#include <vector>

struct Target {
    enum Compare { AtMost, Exactly, AtLeast, Within };  // Within: at most the limit either way
    std::string name, platform;
    double value, limit;
    Compare compare;
    bool Met() const;
    const char* Sign(bool ascii) const;
};

std::vector<Target> Targets(const Results& r, const Options& o);

inline const std::string TraceMemoryTarget = "memory's growth in a long count with the trace − without, worst (MiB)";

// The median over the repetitions of a / b, each pair taken from the same repetition; b may
// be of another figure.
double PairedRatio(const Results& r, const std::string& platform, const std::string& figure, const std::string& a,
                   const std::string& b, const std::string& figureB = "");
// A paced run's time against the 5001 / N s it is due to take, in %: the median over the
// repetitions.
double PacedError(const Results& r, const std::string& platform, int pace);
