#pragma once
// The growth figure as a picture: cost per line against the list's length, on a logarithmic
// length axis, as the median of the repetitions with their range shaded. Drawn with QPainter
// into a PNG.

#include <QString>

#include <vector>

struct GrowthCurve {
    std::vector<int> lengths;
    std::vector<double> median, low, high;  // microseconds per line, one per length
};

// Returns false if the file could not be written.
bool PlotGrowth(const GrowthCurve& curve, const QString& title, const QString& path);
