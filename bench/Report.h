#pragma once
// The report: every figure printed, the targets, the README's table, the values as JSON and
// the growth picture; and, for the smoke run, what the plan should have measured and did not.

#include "Bench.h"
#include "Targets.h"

#include <string>
#include <utility>
#include <vector>

void PrintFigures(const Results& r, const Options& o);
// In a smoke run, whose figures are too few to count, each target is "not held".
void PrintTargets(const std::vector<Target>& targets, const Options& o);
// The benchmark's last line: how many targets were met and which were not ("verdict: 25 of 27
// targets met; not met: NAME (PLATFORM); ..."), with those not measured counted apart. True if
// every one was met. ./build.sh bench reads that line.
bool PrintVerdict(const std::vector<Target>& targets, const Options& o);
// The README's table: each figure with the product, the peer and the floor side by side, and
// the target it is held to.
std::string Markdown(const Results& r, const Options& o, const std::vector<Target>& targets);
bool WriteJson(const Results& r, const std::vector<Target>& targets, const Options& o,
               std::pair<double, double> load, const QString& path);
// The growth figure's picture, if growth was measured; stops the benchmark if it cannot be
// written.
void DrawGrowth(const Results& r, const Options& o);
// Each figure, platform and contender that the plan measures and that has no value, as one
// line each.
std::vector<std::string> Missing(const Results& r, const Options& o, const std::vector<Figure>& plan,
                                 bool screenReader);
