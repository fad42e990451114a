#pragma once
// Growth: whether a line costs more as the list gets longer. A worker on our layer counts far
// past the sample's 5,000 into the real window's text box, one hand-over per line as the
// sample's own worker does, and notes when each line has landed.

#include <vector>

// Runs one count of `lines` lines into Form1's text box and returns, for each length in
// `lengths`, the mean cost per line of the 4,000 lines before the list reached that length
// (four fifths of it for shorter lists), in microseconds.
std::vector<double> PerLineCosts(int lines, const std::vector<int>& lengths);
// Runs one such count and returns the most resident memory, in KiB, that the process took
// while it ran, looked at every 20 ms.
long MostResidentDuringCount(int lines);
