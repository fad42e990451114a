#include "UiWork.h"

#include <algorithm>

namespace {

bool recording = false;
int depth = 0;  // events being handled, one inside the other
std::vector<Piece> pieces;

struct Inside {
    Inside() { ++depth; }
    ~Inside() { --depth; }
};

}  // namespace

bool BenchApplication::notify(QObject* receiver, QEvent* event)
{
    if (!recording || depth > 0) {
        const Inside inside;
        return QApplication::notify(receiver, event);
    }
    const Clock::time_point start = Clock::now();
    bool handled;
    {
        const Inside inside;
        handled = QApplication::notify(receiver, event);
    }
    pieces.push_back({start, MillisecondsSince(start)});
    return handled;
}

void BenchApplication::StartRecording()
{
    pieces.clear();
    pieces.reserve(1 << 16);
    recording = true;
}

std::vector<Piece> BenchApplication::StopRecording()
{
    recording = false;
    return std::move(pieces);
}

double Longest(const std::vector<Piece>& pieces)
{
    double longest = 0;
    for (const Piece& p : pieces)
        longest = std::max(longest, p.ms);
    return longest;
}
